# FATEK FBs ASCII protocol on a serial line.
target_sources(PLCProtocolDrivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FatekText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolFATEK.cpp
)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
