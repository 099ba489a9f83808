# The script canvas: the item, its drawing context in the script thread and
# the frame they share.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CanvasColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasGradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Draw2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasItem.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
