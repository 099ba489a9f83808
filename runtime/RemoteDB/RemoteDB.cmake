# Remote database link: the manager in its thread, the tasks, the statements
# of the two kinds of database and the outbox of rows on their way.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBDialect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBOutbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBPacer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBRowMaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBTlsCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBWriteItem.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
