# LG XBM/XBC/XGK controllers through the CPU loader port.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LgXbcFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolLGXbcCpuDirect.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
