# Mitsubishi FX1N, FX2N, FX3U and FX5U on their serial ports.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FxAreas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFX1N.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolMitsubishiMonitorBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFX2N.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFX3U.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFX5U.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
