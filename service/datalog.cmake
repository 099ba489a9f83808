# The data-log thread: log databases, ring writing, maintenance and the thread.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/LogRegistry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogStorage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogConfigFile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogRing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogSchema.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogPassGate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogRingWriter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LogMaintenance.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/DataLogThread.cpp
)
list(APPEND PANEL_SERVICE_LIBS Qt5::Sql)
