# The serial label and receipt printers: settings, the bitmap's way to dots,
# the driver base, its four models and the worker thread.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PrintBitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintDriverThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintSettingsRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterHanyinXD100.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterWeiHuangE31.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterWeiHuangE36.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterWeiHuangP12.cpp)
