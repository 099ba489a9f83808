# The link-list engine shared by the devices that read through controller-kept lists.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZLinkImp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZLinkPDU.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModbusRtuZLinkPDU.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModbusTcpZLinkPDU.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
