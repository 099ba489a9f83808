# Keyence KV text commands, serial and TCP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KeyenceText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolKeyence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolKeyenceTcp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
