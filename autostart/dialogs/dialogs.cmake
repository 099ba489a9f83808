# The main widget and the long-press checker.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DlgClickChecker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWidgetBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWidgetMessages.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
