# The flow-diagram editor: the screen item, its diagram view, steps and
# arrows; the layout and the files of the diagram in sources of their own.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ActionItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArrowItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagramNode.h
  ${CMAKE_CURRENT_LIST_DIR}/DiagramView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagramViewFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagramViewLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowView.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
