# Fixtures of the tests and benchmarks: pseudo-terminal pairs, peer programs,
# the Modbus test slave's driver and a temporary panel root.
list(APPEND PANEL_TEST_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PtyPair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModbusTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelRootDir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialLinePair.cpp)
