# Register memory access rules and the Modbus slaves against outside masters.
panel_add_test(register_memory_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RegisterMemoryTest.cpp
  LIBS PanelService
  TIMEOUT 60
  LABELS service registers)
panel_add_test(modbus_slave_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModbusSlaveTest.cpp
  LIBS PanelService PanelTestSupport Qt5::Network
  TIMEOUT 60
  LABELS service registers peers)
panel_add_test(runtime_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RuntimeServerTest.cpp
  LIBS PanelService PanelTestSupport
  TIMEOUT 60
  LABELS service registers)
