# The runtime device manager: the link frame, the service's tag nodes and
# their store, and the manager itself.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ZLinkCmd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/ServiceTagNode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/TagStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/RuntimeUDManager.cpp
)
