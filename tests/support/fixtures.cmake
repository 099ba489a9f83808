# Fixtures of the tests and benchmarks: pseudo-terminal pairs, peer programs,
# the Modbus test slave's driver, a temporary panel root (and the programs laid out in it)
# a record of Qt messages and an X server of a test's own.
list(APPEND PANEL_TEST_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PtyPair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModbusTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelRootDir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelInstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialLinePair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnXvfb.cpp
  # A program run as another local user, with what it reads in a folder open to it.
  ${CMAKE_CURRENT_LIST_DIR}/OtherUser.cpp
  # A removable disk (a folder, or a FAT image) under a panel root.
  ${CMAKE_CURRENT_LIST_DIR}/RemovableDisk.cpp)
# The MQTT tests' broker: mosquitto of a test's own on loopback.
list(APPEND PANEL_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MosquittoBroker.cpp)
list(APPEND PANEL_TEST_SUPPORT_LIBS Qt5::Network)
# The remote database tests' server: mariadbd of a test's own on loopback.
list(APPEND PANEL_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MariaDbServer.cpp)
