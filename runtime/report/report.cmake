# Reports: the manager of a report grid, its cells and the one update thread.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ExpressionCellItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FixedCalculateCellItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryCellItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistorySqlBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportCellFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportCellItemBasic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportDataUpdateThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportManage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportQueryTimes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportTagAccess.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
