# The tag table, value conversion, text references and limits of the service.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TagLimit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagScaling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagTableReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagTableWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagValueConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagValueSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagNodeValueSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagReference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagTextResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagLimits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagFunctionTarget.cpp
)
