# Alarms, users and operation records (stand-ins).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserModel.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
