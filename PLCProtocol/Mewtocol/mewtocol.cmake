# Panasonic Mewtocol, serial and TCP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MewtocolText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolPanasonic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolPanasonicEthernet.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
