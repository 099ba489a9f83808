# The tag-value service facade.
set(FACADE_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR})
if(EXISTS ${FACADE_TEST_DIR}/tst_HMIService.cpp AND TARGET ServiceFacadeFakes)
  panel_add_test(tst_HMIService
    SOURCES ${FACADE_TEST_DIR}/tst_HMIService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests
    TIMEOUT 240
    LABELS service facade)
endif()

# End to end: the service on a builder-made project with a libmodbus TCP
# server on 127.0.0.1 and an RTU server on a socat pseudo-terminal.
if(EXISTS ${FACADE_TEST_DIR}/tst_PanelRuntimeService.cpp
   AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_PanelRuntimeService
    SOURCES ${FACADE_TEST_DIR}/tst_PanelRuntimeService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests
    TIMEOUT 90
    LABELS service facade integration)
  add_dependencies(tst_PanelRuntimeService VelantraUDRuntime modbus_test_server)
endif()

# End to end: the service on a builder-made project with a MELSEC-Q/L over TCP
# and an FX3U on a pseudo-terminal, both to the Python doubles.
if(EXISTS ${FACADE_TEST_DIR}/tst_MitsubishiService.cpp AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime)
  panel_add_test(tst_MitsubishiService
    SOURCES ${FACADE_TEST_DIR}/tst_MitsubishiService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    DEFINES
      PANEL_FX_SERIAL_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/fx_serial_double.py"
      PANEL_MC_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/mc_test_double.py"
    TIMEOUT 90
    LABELS service facade integration)
  add_dependencies(tst_MitsubishiService VelantraUDRuntime)
endif()

# End to end: the service on a builder-made project with Omron FINS/TCP and
# Omron NT Link on a pseudo-terminal, both to the Omron double.
if(EXISTS ${FACADE_TEST_DIR}/tst_OmronService.cpp AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime)
  panel_add_test(tst_OmronService
    SOURCES ${FACADE_TEST_DIR}/tst_OmronService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    DEFINES PANEL_OMRON_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/omron_test_double.py"
    TIMEOUT 90
    LABELS service facade integration)
  add_dependencies(tst_OmronService VelantraUDRuntime)
endif()

# End to end: the service on a project of version 0.9.0.2 with a Bx300 on a
# pseudo-terminal (the libmodbus slave) and a G5M over TCP (the G5M double).
if(EXISTS ${FACADE_TEST_DIR}/tst_MakerService.cpp AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime)
  panel_add_test(tst_MakerService
    SOURCES ${FACADE_TEST_DIR}/tst_MakerService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    DEFINES
      PANEL_G5M_BRISK_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/g5m_brisk_double.py"
    TIMEOUT 90
    LABELS service facade integration)
  add_dependencies(tst_MakerService VelantraUDRuntime modbus_test_server)
endif()

# End to end: the service with "Keyence KV Tcp" on 127.0.0.1 and "Panasonic
# Mewtocol" on a pseudo-terminal (the controllers' double both).
if(EXISTS ${FACADE_TEST_DIR}/tst_OtherMakersService.cpp AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime)
  panel_add_test(tst_OtherMakersService
    SOURCES ${FACADE_TEST_DIR}/tst_OtherMakersService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    DEFINES
      PANEL_THIRDPARTY_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/thirdparty_double.py"
    TIMEOUT 90
    LABELS service facade integration)
  add_dependencies(tst_OtherMakersService VelantraUDRuntime)
endif()

# End to end: the service with a Koyo SN on a pseudo-terminal and a Yaskawa
# MP3000 over UDP, both the other makers' double.
if(EXISTS ${FACADE_TEST_DIR}/tst_KoyoYaskawaService.cpp AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime)
  panel_add_test(tst_KoyoYaskawaService
    SOURCES ${FACADE_TEST_DIR}/tst_KoyoYaskawaService.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    DEFINES
      PANEL_THIRDPARTY_DOUBLE="${PROJECT_SOURCE_DIR}/tests/support/thirdparty_double.py"
    TIMEOUT 90
    LABELS service facade integration)
  add_dependencies(tst_KoyoYaskawaService VelantraUDRuntime)
endif()

# The power-down sequence against a Python controller side on real pipes.
if(TARGET ServiceFacadeFakes)
  panel_add_test(tst_PowerDownLink
    SOURCES ${FACADE_TEST_DIR}/tst_PowerDownLink.cpp
    LIBS ServiceFacadeFakes PanelTestSupport
    TIMEOUT 60
    LABELS service facade)
endif()
