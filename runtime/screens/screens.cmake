# Screen scene, view and popup dialog.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScreenDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenView.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
