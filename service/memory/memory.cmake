# The panel's register memory, its Modbus RTU/TCP slaves (libmodbus) and the
# retained-data file.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RegisterMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModbusRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModbusSlaveCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UartModbusDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerModBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerModBusTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PRO_RuntimeServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RetainedDataFile.cpp
)
list(APPEND PANEL_SERVICE_LIBS PkgConfig::MODBUS)
