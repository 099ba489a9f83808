# The user editor: the table view over the user model, its delegate and the
# edit dialog of one user (the corner button's pictures in userimages.qrc).
qt5_add_resources(PANEL_USER_IMAGES ${CMAKE_CURRENT_LIST_DIR}/userimages.qrc)
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UserDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserView.cpp
  ${PANEL_USER_IMAGES})
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
