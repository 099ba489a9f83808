# The settings panel's clock page and its calendar of touch wheels.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalendarAssistButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalendarButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalendarItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTimePage.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
