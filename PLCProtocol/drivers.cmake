# Protocol devices of the controller families (linked into the protocol plug-in).
# Each family's folder adds its sources and its include folder through its fragment.
add_library(PLCProtocolDrivers STATIC)
set_target_properties(PLCProtocolDrivers PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(PLCProtocolDrivers PUBLIC KRPSDK PanelShared Qt5::Core)
panel_target(PLCProtocolDrivers)
# The families' devices and area tables keep their own units: their file-local
# constants and helpers share names across families.
panel_unity_build(PLCProtocolDrivers SEPARATE
  DeltaAS300/DeltaAs300Areas.cpp DeltaDVP/DeltaDvpAreas.cpp DeltaDVP/ProtocolDeltaDVP.cpp
  Hollsys/ProtocolHollsys.cpp JW984/ProtocolJW984.cpp ModbusAscii/ProtocolModbusAscii.cpp
  ModbusRtu/ProtocolModbusRtu.cpp ModbusTcp/ProtocolModbusTcp.cpp OmronFins/FinsCodec.cpp
  OmronFins/ProtocolOmronFINS.cpp OmronFins/ProtocolOmronFINSTcp.cpp OmronFins/ProtocolOmronFINSUdp.cpp
  OmronHostlink/ProtocolOmronHostlink.cpp OmronNtlink/NtLinkPDU.cpp OmronNtlink/ProtocolOmronNtlink.cpp
  S7Ppi/ProtocolPpiBase.cpp Xinje/XinjeAreas.cpp)
