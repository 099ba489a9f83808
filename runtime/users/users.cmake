# Users: the user model with its rights, and the logon dialogs.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LogonDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogonForm.h
  ${CMAKE_CURRENT_LIST_DIR}/LogonPwdLineEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewPasswordDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SuperPwdDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserModel.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
