# Screens: the scene, the view and the popup dialog, the screen loader with
# its bounded resource reading, display scaling and tag bindings.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayScaling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepaintThrottle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaverView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSceneFocus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShownFontFamily.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagFunctionPress.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
