# The power-drop and USB-reader threads.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DeviceWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerDetThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReadUSBInfoThread.cpp)
# The panel clock's time-server client.
list(APPEND PANEL_AUTOSTART_SOURCES ${CMAKE_CURRENT_LIST_DIR}/NTPClient.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
