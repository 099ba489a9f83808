# MQTT link: the client layer on libmosquitto (client/), the payload mapping
# of the groups, the manager and its thread.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/client/MQTTOutbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/MQTTRoutes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/QMQTTClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/QMQTTMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTTagEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTPayloadWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTPublisherRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTSubscriberRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTPublishNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTThread.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/client)
