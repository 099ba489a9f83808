# Views: the embedded screen view; the operation-record view with its table and delegate.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EmbedScreenView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordTableDelegate.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
