# Bit and word lamps and buttons (the states and their "statusData" bytes
# live in the project records).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BitButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BitIndicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordIndicator.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
