# The Modbus ASCII device, base of the Delta ASCII devices.
target_sources(PLCProtocolDrivers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusAscii.cpp)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
