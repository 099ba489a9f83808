# The tag table, value conversion, text references and limits of the service.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/TagLimit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagScaling.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagRecord.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagTableReader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagTableWriter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagTable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagValueConverter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagValueSource.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagNodeValueSource.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagReference.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagTextResolver.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TagLimits.cpp
)
