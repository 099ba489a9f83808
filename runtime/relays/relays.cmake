# Relay objects: one per job, hot key, tag, alarm and log.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmLogObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmRelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnalogObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataLogObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscreteObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagObj.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
