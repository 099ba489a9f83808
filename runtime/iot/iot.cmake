# The IoT module link's runtime side: commands, state block.
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IOTFunCode.cpp ${CMAKE_CURRENT_LIST_DIR}/IOTSysValueBlock.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
