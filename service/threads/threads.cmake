# Service threads: tag handle thread (register changes -> internal tags),
# system-call thread and the job monitor.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ChangeRing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagHandleThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemCallThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HMIJobMonitorService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadDisposal.cpp
)
