# The search dialog of the document and program views, the find-and-replace
# dialog of the program editor (a unit of its own).
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FindDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FindReplaceDialog.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/FindReplaceDialog.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
