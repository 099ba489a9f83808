# LG Master-K direct protocol on a serial line.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MasterKText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolLGMasterKDirect.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
