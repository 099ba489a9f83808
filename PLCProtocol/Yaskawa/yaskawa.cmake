# Yaskawa MP23xx and MP3000 controllers over UDP.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/YaskawaFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolYaskawaBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolYaskawaUdp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolYaskawaMP3000Extension.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
