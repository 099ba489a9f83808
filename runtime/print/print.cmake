# Printing and serial peripherals (stand-ins).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FingerprintDriverThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterServer.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
