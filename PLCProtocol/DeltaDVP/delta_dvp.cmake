# Delta DVP controllers over Modbus RTU and ASCII, with their 32-bit counters.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeltaDvpAreas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolDeltaDVP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolDeltaDVPAscii.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
