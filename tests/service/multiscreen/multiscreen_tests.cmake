# The multi-screen link: a master forwarding a slave panel's requests to a
# libmodbus server, introductions, the heartbeat and the master's start.
if(TARGET PLCProtocolDrivers AND TARGET PanelTestSupport)
  panel_add_test(tst_MultiScreen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiscreen/tst_MultiScreen.cpp
    LIBS PanelTestSupport PLCProtocolDrivers PLCProtocolTestFakes PanelService KRPSDK GROUP device_link_tests
    TIMEOUT 60 LABELS service peers)
endif()

# The start-up steps on a builder-made project with the protocol plug-in.
if(TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_MultiScreenService
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiscreen/tst_MultiScreenService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    TIMEOUT 60
    LABELS service integration peers)
  add_dependencies(tst_MultiScreenService VelantraUDRuntime modbus_test_server)
endif()

# Where a slave's request ends, per protocol, however TCP cut the bytes.
panel_add_test(tst_SlaveFrameLength SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiscreen/tst_SlaveFrameLength.cpp
  LIBS PanelService GROUP service_core_tests TIMEOUT 30 LABELS service)
