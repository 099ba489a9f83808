# The whole service start-up on a builder-made project: start-up order,
# teardown, a Modbus master writing internal tags through the TCP slave,
# retained registers across a restart, the system-call queue (and its end
# before the connections go), and a teardown
# while an exchange with a silent controller is in progress.
if(TARGET ServiceFacadeFakes)
  panel_add_test(tst_ServiceStartup
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_ServiceStartup.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/SystemCallWindow.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests
    TIMEOUT 120
    LABELS service startup integration peers)
  if(TARGET VelantraUDRuntime)
    add_dependencies(tst_ServiceStartup VelantraUDRuntime)
  endif()
endif()
