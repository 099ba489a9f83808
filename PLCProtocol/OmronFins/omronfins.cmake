# Omron FINS over a serial line (Host Link frames), TCP and UDP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FinsCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolOmronFinsBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolOmronFINS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolOmronFINSTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolOmronFINSUdp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
