# Siemens S7-200 and S7-200 SMART on the PPI port.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolPpiBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7_200.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolS7_200_smart.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
