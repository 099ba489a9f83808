# The maker's G1M, G2M and G3M on the monitor protocol, and the frame pieces
# the Mitsubishi FX serial devices share with them.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MonitorFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitorAreas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PieceWriteDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMonitorBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMonitorG1M.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMonitorG2M.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMonitorG3M.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
