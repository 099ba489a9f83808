# Connections whose bytes scripts drive themselves: no tag protocol.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FreeProtocolDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFreeUART.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFreeTCP.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
