# The status thread, its system registers and shared-memory record.
panel_add_test(status_register_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status/SystemRegisterPublisherTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/status/StatusFakes.h
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 60
  LABELS service status)
panel_add_test(status_thread_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status/StatusThreadTest.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 60
  LABELS service status peers)
