# Yudian AI bus instruments on a serial line.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AiBusFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolAIBus.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
