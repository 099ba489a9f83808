# The multi-screen master: the thread object and the exchange server that
# forwards slave panels' requests on the master's own connections.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MultiScreenIntro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiScreenLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExchangeClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExchangeForwarder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlaveFrameLength.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SlaveAllowList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetExchangeServerDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiScreenTools.cpp)
