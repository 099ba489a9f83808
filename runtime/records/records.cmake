# Operation records: the writer thread of the audit ring.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordThread.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
