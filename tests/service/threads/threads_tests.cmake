# Service threads: system-call queue, job monitor, tag handle thread, disposal.
panel_add_test(system_call_thread_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/threads/SystemCallThreadTest.cpp
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 60
  LABELS service threads)
panel_add_test(job_monitor_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/threads/HMIJobMonitorServiceTest.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 60
  LABELS service threads)
panel_add_test(tag_handle_thread_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/threads/TagHandleThreadTest.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 60
  LABELS service threads peers)
panel_add_test(thread_disposal_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/threads/ThreadDisposalTest.cpp
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 60
  LABELS service threads)
