# The hardware watchdog and the check of the runtime's signs of life.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WatchdogDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WatchDogThread.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
