# Internal tags refreshed from the panel's register memory, against the
# recording service of the read and write paths.
panel_add_test(tst_InternalTagRefresher
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/internal/tst_InternalTagRefresher.cpp
  LIBS ServiceReadWriteFakes GROUP service_readwrite_tests
  TIMEOUT 60
  LABELS service internal)
