# JW984 controllers over Modbus RTU.
target_sources(PLCProtocolDrivers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProtocolJW984.cpp)
target_include_directories(PLCProtocolDrivers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
