# Omron NT Link on a serial line.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NtLinkPDU.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolOmronNtlink.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
