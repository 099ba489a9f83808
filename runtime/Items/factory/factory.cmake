# The item factory and the lists of polled items.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ItemFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolledItems.h)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
