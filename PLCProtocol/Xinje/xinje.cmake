# Xinje XC and XD controllers over Modbus RTU, XD also over Modbus TCP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/XinjeAreas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolXinjeXc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolXinjeXd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolXinjeXdTcp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
