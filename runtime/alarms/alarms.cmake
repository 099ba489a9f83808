# Alarms: the manager, its queue thread, the live models and their event
# threads, system-alarm texts (users and operation records: users/, records/).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmAgentModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmEventProcessThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmLogModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmModelSystemRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmTranslate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteLinkAlarm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemAlarmLifetime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemAlarmText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadSystemAlarmHandler.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
