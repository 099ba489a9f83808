# The display server: the Wayland compositor and the supervisor's screen.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClientSurfaceItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelCompositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BacklightAndSaver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BezierItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaverView.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
