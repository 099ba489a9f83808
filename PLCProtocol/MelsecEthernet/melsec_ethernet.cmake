# Mitsubishi MELSEC-Q/L and FX5U over TCP (MC protocol 3E frames).
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/McLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMelSecTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMelSecAscll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFX5UTcpASCII.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFX5UTcpBinary.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
