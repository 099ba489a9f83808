# The registry, the settings store, the board's housekeeping, the shared memory.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BoardCleaner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelAutostartMetaDate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelTimeZone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointerCalibration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupervisorSegment.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
