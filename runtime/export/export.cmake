# Exports of the logs and records as CSV files.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmLogCsvFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CsvFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataExportThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataLogCsvFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DayCsvFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupLogCsvFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupQueryExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogCsvRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordCsvFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteCsvRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../mainwindow/MainWindowExports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../mainwindow/MainWindowLogs.cpp
)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
