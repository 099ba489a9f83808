# Protocol devices of the controller families (linked into the protocol plug-in).
set(PLCPROTOCOL_DRIVER_SOURCES
  ModbusPdu.cpp
  ProtocolModbusRtu.cpp
  ProtocolModbusRtu_Base1.cpp
)
add_library(PLCProtocolDrivers STATIC ${PLCPROTOCOL_DRIVER_SOURCES})
set_target_properties(PLCProtocolDrivers PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(PLCProtocolDrivers PUBLIC KRPSDK PanelShared Qt5::Core)
panel_target(PLCProtocolDrivers)
