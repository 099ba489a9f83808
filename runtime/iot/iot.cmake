# The IoT module link's runtime side: commands, state block, tag table and its upload thread.
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IOTFunCode.cpp ${CMAKE_CURRENT_LIST_DIR}/IOTSysValueBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IOTTagInfo.cpp ${CMAKE_CURRENT_LIST_DIR}/IOTTagReader.cpp ${CMAKE_CURRENT_LIST_DIR}/IOTTagTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IOTRealTimeBatch.cpp ${CMAKE_CURRENT_LIST_DIR}/IOTTimerThread.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
