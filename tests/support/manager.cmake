# The test-side device manager and connection table, and the tags it polls.
list(APPEND PANEL_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TestDeviceManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PolledTag.cpp)
list(APPEND PANEL_TEST_SUPPORT_LIBS PanelService KRPSDK)
