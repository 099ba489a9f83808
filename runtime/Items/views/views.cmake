# Views: the embedded screen view; the record views (the operation-record view
# with its table and delegate, the data-log view with its selector and table);
# the tag monitor; the servo alarm lookup.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EmbedScreenView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataLogPageModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordTableDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordTableView.cpp
  # The tag monitor: its model and delegate (its rows in project/).
  ${CMAKE_CURRENT_LIST_DIR}/TagMonitorTableDataDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagMonitorTableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagMonitorView.cpp
  # The servo alarm lookup.
  ${CMAKE_CURRENT_LIST_DIR}/AlarmQueryView.cpp
  # The report view and its cell editor's checks.
  ${CMAKE_CURRENT_LIST_DIR}/ReportEditValidators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportView.cpp
  # The remote-database view: its pages come from the link's thread.
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBPageModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SQlDataManager.cpp
  # The HTML view, its guarded browser, what counts as a document, and the
  # path tags of the document and file views.
  ${CMAKE_CURRENT_LIST_DIR}/DocumentPolicy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtmlBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtmlView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathTag.cpp
  # The file browser of the removable disks.
  ${CMAKE_CURRENT_LIST_DIR}/FileBrowserModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileBrowserView.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
