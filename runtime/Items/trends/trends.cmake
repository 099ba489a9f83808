# The trend view: its chart (frame and scales, curves and data box, window
# and ruler) and its value table.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Chart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChartCurves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChartScales.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChartWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendView.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
