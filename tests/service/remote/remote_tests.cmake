# The runtime server of remote calls.
panel_add_test(tst_RuntimeServer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_RuntimeServer.cpp
  LIBS PanelService GROUP service_core_tests LABELS service TIMEOUT 60)
