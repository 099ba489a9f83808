# Registry, plug-in loader, manager interface, transports base, address model,
# static device tree and legacy connection numbers.
list(APPEND KRPSDK_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/AbstractObject.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UDObject.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevicesInterface.h
  ${CMAKE_CURRENT_SOURCE_DIR}/PluginInterfaceInfo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RuntimeUnifiedDevices.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UDDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PhysicalDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PhysicalDeviceFactory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SerialSettings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Address.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AddressNode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/OldCommDriver.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StaticDeviceTree.cpp
)
