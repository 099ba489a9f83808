# Koyo controllers over the K-sequence protocol on a serial line.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KoyoFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolKoyoKBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolKoyoSnK.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
