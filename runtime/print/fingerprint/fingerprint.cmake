# The serial fingerprint reader.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FingerprintDriverThread.cpp)
