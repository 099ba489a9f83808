# The user editor: the table view over the user model, its delegate and the
# edit dialog of one user (the corner button's pictures in runtime/images).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UserDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserView.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
