# Tag values on scales: the bar, the arc meter, the slider, the progress
# bar and ring and the knob.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Meter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressBarItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressBarPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoundProgressBarItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Knob.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
