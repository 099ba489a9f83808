# Tests of the tag node, the commands and containers and the block-frame engine,
# against a fake manager, a scripted link and a tiny protocol.
if(TARGET KRPSDK)
  set(UD_ENGINE_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/engine)
  add_library(udEngineFakes STATIC
    ${UD_ENGINE_TEST_DIR}/FakeRuntimeManager.cpp
    ${UD_ENGINE_TEST_DIR}/FakePhysicalDevice.cpp
    ${UD_ENGINE_TEST_DIR}/FakeBlockProtocol.cpp)
  target_include_directories(udEngineFakes PUBLIC ${UD_ENGINE_TEST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(udEngineFakes PUBLIC KRPSDK Qt5::Core)
  panel_target(udEngineFakes)
  panel_test_code(udEngineFakes)

  foreach(name tst_TagNode tst_CMDContainer tst_BlockFrameDevice)
    panel_add_test(${name} SOURCES ${UD_ENGINE_TEST_DIR}/${name}.cpp LIBS udEngineFakes
      GROUP ud_engine_tests TIMEOUT 60)
  endforeach()
endif()
