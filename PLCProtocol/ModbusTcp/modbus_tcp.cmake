# The Modbus TCP device, base of every Modbus-family device on Ethernet.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusTcp_Base1.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
