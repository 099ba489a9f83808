# The display server: the Wayland compositor and the supervisor's screen.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClientSurfaceItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelCompositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelScreen.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
