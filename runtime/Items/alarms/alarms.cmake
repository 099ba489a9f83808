# Alarm items: the alarm view and the alarm bar.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmViewPaint.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
