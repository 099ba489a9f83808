# The status thread, its system registers and shared-memory record, and the
# retained-data file.
panel_add_test(status_register_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status/SystemRegisterPublisherTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/status/StatusFakes.h
  LIBS PanelService PanelTestSupport
  TIMEOUT 60
  LABELS service status)
panel_add_test(retained_data_file_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status/RetainedDataFileTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/status/RetainedImages.h
  LIBS PanelService
  TIMEOUT 60
  LABELS service status)
# The child that the power-cut test kills while it saves.
add_executable(retained_saver ${CMAKE_CURRENT_SOURCE_DIR}/status/RetainedSaver.cpp)
target_link_libraries(retained_saver PRIVATE PanelService Qt5::Core)
panel_target(retained_saver)
panel_add_test(retained_power_cut_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status/RetainedPowerCutTest.cpp
  LIBS PanelService PanelTestSupport
  TIMEOUT 60
  LABELS service status)
add_dependencies(retained_power_cut_tests retained_saver)
panel_add_test(status_thread_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status/StatusThreadTest.cpp
  LIBS PanelService PanelTestSupport
  TIMEOUT 60
  LABELS service status peers)
