# The polling threads and the connection objects of the device manager.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommDriver.cpp
)
