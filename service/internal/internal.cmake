# Internal tags kept in step with the panel's register memory.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InternalTagRefresher.cpp
)
