# Alarm definitions (":/alarm.dat") and their evaluation.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnalogAlarm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscreteAlarm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmTableReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmTableWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmEvaluator.cpp
)
# Shared by the project-file readers (found by the record readers' fuzz target).
list(APPEND PANEL_SERVICE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProjectVariantReader.cpp)
