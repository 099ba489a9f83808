# The USB laser printer: model table, server, page canvas and the four page drawings.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PageCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupportedPrinter.cpp)
