# The data-log thread: log databases, ring writing, maintenance and the thread.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LogRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogStorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogConfigFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogRing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogSchema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogPassGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogRingWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogMaintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataLogThread.cpp
)
list(APPEND PANEL_SERVICE_LIBS Qt5::Sql)
