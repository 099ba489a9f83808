# The G5M monitor over TCP and the Brisk series (TCP monitor, serial lists).
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BriskAreas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMonitorG5M.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolBriskPDU.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolBrisk.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
