# Connection configuration, the connection interface and the records of the connection file.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/OldConnectCfg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/DeviceProperty.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ConnectionRecord.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/PhysicalDeviceRecord.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ConnectionEntry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/RuntimeUDRegistry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/CommInterFace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ConnectFileReader.cpp
)
