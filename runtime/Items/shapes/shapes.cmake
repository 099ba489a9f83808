# Drawn items: rectangles, lines, ellipses, Bezier curves, polygons, polylines and groups.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bezier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BezierItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EllipseItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EllipseShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointChain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointChainShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolygonItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolygonShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolylineItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowBlock.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
