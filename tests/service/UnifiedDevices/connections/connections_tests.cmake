# Connection configuration, the connection interface and the connection file.
set(CONNECTIONS_TEST_FAKES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/ConnectionFakes.cpp)
foreach(test tst_ConnectionRecords tst_RuntimeUDRegistry tst_CommInterFace)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/${test}.cpp AND TARGET ProjectBuilderLib)
    panel_add_test(${test}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/${test}.cpp ${CONNECTIONS_TEST_FAKES}
      LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK GROUP service_connection_tests
      INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling
      TIMEOUT 240
      LABELS service connections)
  endif()
endforeach()

# End to end: the device manager with the protocol plug-in, a libmodbus TCP
# server on 127.0.0.1 and an RTU server on a socat pseudo-terminal.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/tst_ConnectionsEndToEnd.cpp
   AND TARGET ProjectBuilderLib AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_ConnectionsEndToEnd
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/tst_ConnectionsEndToEnd.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK GROUP service_connection_tests
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections
    TIMEOUT 90
    LABELS service connections integration)
  add_dependencies(tst_ConnectionsEndToEnd VelantraUDRuntime modbus_test_server)
endif()

# Teardown of devices on links of their own and on links the registry makes,
# against the snap7 server and the PPI double.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/tst_OwnLinkTeardown.cpp
   AND TARGET ProjectBuilderLib AND TARGET VelantraUDRuntime)
  panel_add_test(tst_OwnLinkTeardown
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/connections/tst_OwnLinkTeardown.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK GROUP service_connection_tests SEPARATE
    DEFINES PANEL_PPI_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/ppi_test_double.py"
    TIMEOUT 90
    LABELS service connections integration)
  add_dependencies(tst_OwnLinkTeardown VelantraUDRuntime)
endif()
