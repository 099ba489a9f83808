# The Modbus TCP device (included after drivers.cmake, which creates the target).
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolModbusTcp_Base1.cpp
)
