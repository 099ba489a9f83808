# Siemens S7-300, S7-400, S7-1200 and S7-200 SMART over ISO-on-TCP, on our own S7 client.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NetS7EthernetClientDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7EthernetMonitorBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7300EternetMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7400EternetMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7_1200EternetMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7_200SMART_EternetMonitor.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(PLCProtocolDrivers PUBLIC PanelS7Client)
