# The runtime device manager: the link frame, the service's tag nodes and
# their store, and the manager itself.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ServiceTagNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeUDManager.cpp
)
