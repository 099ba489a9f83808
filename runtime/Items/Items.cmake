# Screen items: the periodic tick, the pie manager and the release hooks of
# the item classes still to come.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PieManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimerThread.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
