# Yokogawa FA-M3 personal-computer link commands, serial and TCP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Fam3Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolYOKOGAWA_FAM3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolYOKOGAWA_FAM3_Tcp.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
