# The service side of logging: log-thread start, rows, controls, the cyclic tick; the manage-tag sets.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoggingFront.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManageTagSets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ST_GROUPINFO.h
  ${CMAKE_CURRENT_LIST_DIR}/CycleLogEntry.h
  ${CMAKE_CURRENT_LIST_DIR}/GroupCycleEntry.h)
