# The Modbus codec and the Modbus RTU device, base of every serial Modbus-family device.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ModbusPdu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusRtu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusRtu_Base1.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
