# Peer programs that the tests and benchmarks start themselves.
add_executable(modbus_test_server ${CMAKE_CURRENT_LIST_DIR}/modbus_test_server.c)
target_link_libraries(modbus_test_server PRIVATE ModbusServe)

# Whoever links the fixtures may start the peers: build them first.
function(panel_support_needs_peers)
  if(TARGET PanelTestSupport)
    add_dependencies(PanelTestSupport modbus_test_server)
  endif()
endfunction()
cmake_language(DEFER CALL panel_support_needs_peers)

# The pymodbus slave: a script run by /usr/bin/python3, placed beside the test programs.
configure_file(${CMAKE_CURRENT_LIST_DIR}/pymodbus_test_server.py ${CMAKE_BINARY_DIR}/bin/pymodbus_test_server.py
  COPYONLY)
# A Modbus RTU master over TCP (pymodbus), as a PC tool through the panel's tunnel.
configure_file(${CMAKE_CURRENT_LIST_DIR}/modbus_rtu_via_tcp.py ${CMAKE_BINARY_DIR}/bin/modbus_rtu_via_tcp.py
  COPYONLY)
