# The test-side device manager and connection table.
list(APPEND PANEL_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TestDeviceManager.cpp)
list(APPEND PANEL_TEST_SUPPORT_LIBS PanelService KRPSDK)
