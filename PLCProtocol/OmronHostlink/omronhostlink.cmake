# Omron Host Link C-mode on a serial line.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolOmronHostlink.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
