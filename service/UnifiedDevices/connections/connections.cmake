# Connection configuration, the connection interface and the records of the connection file.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OldConnectCfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceProperty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicalDeviceRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeUDRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommInterFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectFileReader.cpp
)
