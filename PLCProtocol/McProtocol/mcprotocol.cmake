# The MC protocol frame codec (plain C++, no Qt: the fuzz target links it alone)
# and the device tables the Mitsubishi drivers share.
add_library(PanelMcProtocol STATIC
  ${CMAKE_CURRENT_LIST_DIR}/McFrameCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/McAreas.cpp
)
set_target_properties(PanelMcProtocol PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(PanelMcProtocol PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(PLCProtocolDrivers PUBLIC PanelMcProtocol)
