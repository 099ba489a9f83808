# The serial and network transports of the device manager and their factories.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/MultiScreenFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/MultiScreenPhyDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ComPhyDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/NetPhyDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ComPhysicalFactory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/NetPhysicalFactory.cpp
)
