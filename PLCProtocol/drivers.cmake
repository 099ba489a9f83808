# Protocol devices of the controller families (linked into the protocol plug-in).
# Each family's folder adds its sources and its include folder through its fragment.
add_library(PLCProtocolDrivers STATIC)
set_target_properties(PLCProtocolDrivers PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(PLCProtocolDrivers PUBLIC KRPSDK PanelShared Qt5::Core)
panel_target(PLCProtocolDrivers)
