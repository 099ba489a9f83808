# The maker's drives and controllers over Modbus with their own address maps.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Bx300Rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolVdSeries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolSv250.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolG3MTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolZLinkG3M.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolG3MZLinkTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolBx300.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolBx300Tcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolBx300ZLinkTcp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
