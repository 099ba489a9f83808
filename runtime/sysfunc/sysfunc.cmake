# The system functions' building blocks: argument texts, the tag and value
# functions on the tag service, the number formats of their script twins.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArgumentText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptNumberFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptUtilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagFunctions.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
