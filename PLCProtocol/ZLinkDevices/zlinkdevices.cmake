# The maker's link devices: serial and TCP lists over a Modbus fallback.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZLinkAreas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolZLinkBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolZLinkTcpBasic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolZLinkG1M.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolZLinkG2M.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolG5MZLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolG5MZLinkTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolCX405ZLinkTcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolCX350ZLinkTcp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
