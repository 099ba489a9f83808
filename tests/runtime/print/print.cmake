# Printing. The USB laser printer's server and pages, the converter recorded
# (PrinterBed), then the real foo2zjs; the serial printers' models on a pty
# double of a printer.
foreach(print_test tst_PrinterServer tst_PrinterPages tst_PrinterConverter)
  panel_add_test(${print_test} SOURCES print/laser/${print_test}.cpp
    LIBS PanelRuntimeCore PanelTestSupport GROUP runtime_print_tests
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/laser ${CMAKE_CURRENT_LIST_DIR}/../recipes
    LABELS runtime print TIMEOUT 180)
endforeach()
panel_add_test(tst_SerialPrinters SOURCES print/serial/tst_SerialPrinters.cpp
  LIBS PanelRuntimeCore PanelTestSupport GROUP runtime_print_tests
  DEFINES PANEL_SERIAL_PRINTER_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/serial_printer_double.py"
  LABELS runtime print peers TIMEOUT 120)
# The fingerprint reader in a main window, against a reader double on a pty.
panel_add_test(tst_FingerprintReader SOURCES print/fingerprint/tst_FingerprintReader.cpp
  LIBS RuntimeTestProject ServiceFacadeFakes PanelTestWidgets Qt5::GuiPrivate GROUP runtime_project_tests SEPARATE
  DEFINES PANEL_FINGERPRINT_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/fingerprint_double.py"
  LABELS runtime print peers TIMEOUT 240)
# The main window's printing functions: screenshots, the serial printer's jobs.
panel_add_test(tst_PrintFunctions SOURCES mainwindow/tst_PrintFunctions.cpp
  LIBS RuntimeTestProject ServiceFacadeFakes PanelTestWidgets Qt5::GuiPrivate GROUP runtime_project_tests SEPARATE
  DEFINES PANEL_SERIAL_PRINTER_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/serial_printer_double.py"
  LABELS runtime print peers TIMEOUT 180)
# The demo's "Print" screen.
panel_add_test(tst_PrintDemoScreen SOURCES print/tst_PrintDemoScreen.cpp
  LIBS RuntimeTestProject ServiceFacadeFakes PanelTestWidgets Qt5::GuiPrivate
  DEFINES PANEL_DEMO_JSON="${PROJECT_SOURCE_DIR}/demo/demo.json" PANEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
  LABELS runtime print TIMEOUT 120)
