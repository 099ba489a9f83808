# Bar and QR codes of tag texts (libzint, libqrencode).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ZintSymbol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodeText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BarCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QRCodeItem.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
