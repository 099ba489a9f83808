# Curve items: the XY curve (channels from tags, arrays and data-log pages,
# its scales and buttons) and the dynamic curve.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DynCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XYCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XYCurvePaint.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
