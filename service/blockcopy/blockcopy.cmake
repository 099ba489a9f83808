# Tag block copies and byte reordering of the tag-value service.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TagBlockCopier.cpp
)
