# The runtime server: remote calls from the supervisor on 127.0.0.1.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeServer.cpp
)
