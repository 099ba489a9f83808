# The import and export page: disks, tree, dispatcher, the worker that does
# the disk work, the log and record CSV export and the file actions.
find_package(SQLite3 REQUIRED)
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DiskActionWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskFileActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadPagePlc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PLC_HMI_DownloadPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileTreeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportExportActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportExportForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportExportPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogRecordExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcHandler.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
# Recipe CSV files through the runtime's recipe store; the log rings read
# through SQLite's own interface.
list(APPEND PANEL_AUTOSTART_LIBS PanelRecipeStore SQLite::SQLite3)
