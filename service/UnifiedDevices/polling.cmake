# The polling threads and the connection objects of the device manager.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/CommConnection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/CommDriver.cpp
)
