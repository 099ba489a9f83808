# Our own S7 client over ISO-on-TCP (plain C++, no Qt): TS7Client and its
# TCP transport, frames and checks.
add_library(PanelS7Client STATIC
  ${CMAKE_CURRENT_LIST_DIR}/S7Pdu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/S7TcpTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TS7Client.cpp
)
set_target_properties(PanelS7Client PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(PanelS7Client PUBLIC ${CMAKE_CURRENT_LIST_DIR})
