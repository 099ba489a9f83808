# Trends: definitions, sampling, the manager and its query thread, curve
# drawing; XY curves' manager (stand-in).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BufferBitTrend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BufferBitTrendPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTrend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTrendColumns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTrendPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTrendQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealtimeBitTrend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealtimeCycleTrend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealtimeCycleTrendPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendPolyline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendTags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendThreadHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XyManager.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
