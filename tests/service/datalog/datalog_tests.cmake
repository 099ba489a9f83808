# The data-log thread: ring arithmetic, and the thread against real SQLite files
# read by the sqlite3 program in a separate process.
panel_add_test(tst_LogRing
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datalog/tst_LogRing.cpp
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 30
  LABELS service datalog)

# One source, two executables: rows, modes and maintenance; and the faults
# (locked file, full medium, killed writer, power-down).
foreach(t tst_DataLogThread tst_DataLogFaults)
  panel_add_test(${t}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datalog/tst_DataLogThread.cpp
    LIBS PanelService ProjectBuilderLib Qt5::Sql
    TIMEOUT 180
    LABELS service datalog)
  # Header-only helpers of the test support (the zone guard), without its library.
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endforeach()
target_compile_definitions(tst_DataLogFaults PRIVATE DATALOG_FAULTS)
