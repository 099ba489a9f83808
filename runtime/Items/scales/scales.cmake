# Tag values on scales: the bar, the arc meter and the slider.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Meter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slider.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
