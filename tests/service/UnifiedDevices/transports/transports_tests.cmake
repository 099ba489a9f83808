# The serial and network transports of the device manager.
panel_add_test(tst_NetPhyDevice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_NetPhyDevice.cpp
  LIBS PanelService GROUP service_core_tests LABELS service TIMEOUT 60)
panel_add_test(tst_ComPhyDevice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ComPhyDevice.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests LABELS service TIMEOUT 60)
panel_add_test(tst_NtlinkProbeWorker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_NtlinkProbeWorker.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests LABELS service TIMEOUT 120
  DEFINES PANEL_OMRON_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/omron_test_double.py")
