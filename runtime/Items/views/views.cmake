# Record views: the operation-record view with its table and delegate, the
# data-log view with its selector and table.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DataView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordTableDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordTableView.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
