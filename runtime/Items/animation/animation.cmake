# The animation object of a screen item: flashing, appearance by a tag,
# visibility, movement and, for widget-like items, enabling.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ShapeItemAnimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShapeItemMovement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetItemAnimation.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
