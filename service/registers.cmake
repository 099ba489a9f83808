# The panel's register memory and its Modbus RTU/TCP slaves (libmodbus).
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/RegisterMemory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ModbusRequest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ModbusSlaveCore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BaseServer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UartModbusDriver.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NetServerDriver.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ServerModBus.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ServerModBusTcp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PRO_RuntimeServer.cpp
)
list(APPEND PANEL_SERVICE_LIBS PkgConfig::MODBUS)
