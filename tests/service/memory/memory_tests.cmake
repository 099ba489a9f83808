# Register memory access rules, the Modbus slaves against outside masters, and
# the retained-data file.
panel_add_test(register_memory_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory/RegisterMemoryTest.cpp
  LIBS PanelService GROUP service_core_tests
  TIMEOUT 60
  LABELS service registers)
panel_add_test(modbus_slave_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory/ModbusSlaveTest.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 180
  LABELS service registers peers)
panel_add_test(runtime_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory/RuntimeServerTest.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 60
  LABELS service registers)
panel_add_test(retained_data_file_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory/RetainedDataFileTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/memory/RetainedImages.h
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 60
  LABELS service status)
# The child that the power-cut test kills while it saves.
add_executable(retained_saver ${CMAKE_CURRENT_SOURCE_DIR}/memory/RetainedSaver.cpp)
target_link_libraries(retained_saver PRIVATE PanelService Qt5::Core)
panel_target(retained_saver)
panel_add_test(retained_power_cut_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory/RetainedPowerCutTest.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests
  TIMEOUT 180
  LABELS service status)
add_dependencies(retained_power_cut_tests retained_saver)
