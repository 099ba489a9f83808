# Users: the user model with its rights, and the logon dialogs.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UserModel.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
