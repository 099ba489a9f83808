# Item bases: the animation mix-in, the shape and widget item bases, the
# graphics-widget and proxy bases, the shared item rules, picture loading,
# style-sheet recolouring, the texts of operation records, the offline mark,
# the objects a family of buttons shares and the wrapping layout of tool rows.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AbstractItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AbstractShapeItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonPressObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsProxyWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemType.h
  ${CMAKE_CURRENT_LIST_DIR}/MetafileReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OfflineMark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationRecordText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PressGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeIconEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimePictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScrollBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StyleSheetColors.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
