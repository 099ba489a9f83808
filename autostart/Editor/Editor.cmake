# The settings panel's boxes and password editors.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DownloadPasswordPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordLineEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SMessageDlg.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
