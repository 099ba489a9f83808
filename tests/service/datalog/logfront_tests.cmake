# The service side of logging and the manage-tag sets.
panel_add_test(tst_LoggingFront
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datalog/tst_LoggingFront.cpp
  LIBS PanelService ProjectBuilderLib PanelTestSupport Qt5::Sql
  TIMEOUT 60
  LABELS service logging)
