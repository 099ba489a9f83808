# The settings panel's watch of removable disks and USB input devices.
list(APPEND PANEL_AUTOSTART_SOURCES ${CMAKE_CURRENT_LIST_DIR}/RemovableWatch.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
