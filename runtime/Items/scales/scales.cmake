# Tag values on scales: the bar, the arc meter, the slider and the progress
# bar and ring.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Meter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressBarItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoundProgressBarItem.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
