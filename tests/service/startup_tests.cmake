# The whole service start-up on a builder-made project: start-up order,
# teardown, a Modbus master writing internal tags through the TCP slave,
# retained registers across a restart, the system-call queue, and a teardown
# while an exchange with a silent controller is in progress.
set(STARTUP_FACADE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
if(TARGET ProjectBuilderLib AND EXISTS ${STARTUP_FACADE_DIR}/ServiceProject.cpp)
  panel_add_test(tst_ServiceStartup
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_ServiceStartup.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/SystemCallWindow.cpp
            ${STARTUP_FACADE_DIR}/FakeMainWindow.cpp
            ${STARTUP_FACADE_DIR}/ServiceProject.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK
    TIMEOUT 120
    LABELS service startup integration peers)
  target_include_directories(tst_ServiceStartup PRIVATE ${STARTUP_FACADE_DIR})
  if(TARGET VelantraUDRuntime)
    add_dependencies(tst_ServiceStartup VelantraUDRuntime)
  endif()
endif()
