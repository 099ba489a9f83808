# The tag-value service facade.
set(FACADE_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR})
if(EXISTS ${FACADE_TEST_DIR}/tst_HMIService.cpp AND TARGET ProjectBuilderLib)
  panel_add_test(tst_HMIService
    SOURCES ${FACADE_TEST_DIR}/tst_HMIService.cpp ${FACADE_TEST_DIR}/FakeMainWindow.cpp ${FACADE_TEST_DIR}/ServiceProject.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK
    TIMEOUT 60
    LABELS service facade)
  target_include_directories(tst_HMIService PRIVATE ${FACADE_TEST_DIR})
endif()

# End to end: the service on a builder-made project with a libmodbus TCP
# server on 127.0.0.1 and an RTU server on a socat pseudo-terminal.
if(EXISTS ${FACADE_TEST_DIR}/tst_PanelRuntimeService.cpp
   AND TARGET ProjectBuilderLib AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_PanelRuntimeService
    SOURCES ${FACADE_TEST_DIR}/tst_PanelRuntimeService.cpp ${FACADE_TEST_DIR}/FakeMainWindow.cpp
            ${FACADE_TEST_DIR}/ServiceProject.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK
    TIMEOUT 90
    LABELS service facade integration)
  target_include_directories(tst_PanelRuntimeService PRIVATE ${FACADE_TEST_DIR})
  add_dependencies(tst_PanelRuntimeService VelantraUDRuntime modbus_test_server)
endif()
