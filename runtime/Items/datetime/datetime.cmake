# Date and time pickers: the touch columns, their row, the shared pop-up and
# the read-only box that opens it.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CalendarItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalendarDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalendarLineEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeField.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
