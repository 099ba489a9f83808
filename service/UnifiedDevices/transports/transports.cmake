# The serial and network transports of the device manager and their factories.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MultiScreenFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiScreenPhyDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NtlinkProbeWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComPhyDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetPhyDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComPhysicalFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetPhysicalFactory.cpp
)
