# The service side of logging and the manage-tag sets.
panel_add_test(tst_LoggingFront
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datalog/tst_LoggingFront.cpp
  LIBS ServiceFacadeFakes GROUP service_facade_tests
  TIMEOUT 60
  LABELS service logging)
