# The G-code view: its editor, the program download and the file copy dialog.
# Units of their own, so that the batches of the other sources stay as they are.
set(PANEL_GCODE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bx300DownLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CopyDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DlgLoaderProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GCodeEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GCodeSyntaxHighlighter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GcodeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IpAddrDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardCover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineNumberArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramSender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnsavedEditsQuestion.cpp)
set_source_files_properties(${PANEL_GCODE_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
list(APPEND PANEL_RUNTIME_SOURCES ${PANEL_GCODE_SOURCES})
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
