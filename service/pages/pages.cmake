# Page tags, pre-reads and recipe queries of the tag-value service.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PageTags.cpp
)
list(APPEND PANEL_SERVICE_LIBS Qt5::Sql)
