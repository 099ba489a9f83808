# Alarm definitions and their evaluation.
panel_add_test(tst_AlarmTable
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/alarms/tst_AlarmTable.cpp
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 60
  LABELS service alarms)
panel_add_test(tst_AlarmEvaluator
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/alarms/tst_AlarmEvaluator.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/alarms/AlarmStand.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/alarms/AlarmStand.h
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 60
  LABELS service alarms)
panel_add_test(tst_ProjectVariantReader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/alarms/tst_ProjectVariantReader.cpp
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 60
  LABELS service)
