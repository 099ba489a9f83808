# The four script engines and their threads, the script library.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GuiCallCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuiCallRoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptCall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptCallGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptItemClass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VelScriptEngine.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
