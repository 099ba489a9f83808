# Delta AS300 controllers over Modbus RTU, ASCII and TCP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeltaAs300Areas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolDeltaAS300Rtu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolDeltaAS300Ascii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolDeltaAS300Tcp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
