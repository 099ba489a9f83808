# The supervisor's store of the IoT module's values, links and errors.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ErrStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IotSysValue.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
