# SOHO controllers: DLE-framed binary frames with a CRC-16 of their own.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SohoFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolSOHO.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
