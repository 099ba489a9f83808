# Tests of the registry, the plug-in loader, the device tree, the address model,
# the legacy connection numbers and the serial settings.
if(TARGET KRPSDK)
  set(UD_REGISTRY_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/registry)

  panel_add_test(tst_UDRegistry
    SOURCES ${UD_REGISTRY_TEST_DIR}/tst_UDRegistry.cpp ${UD_REGISTRY_TEST_DIR}/RecordingRegistry.h
    LIBS KRPSDK INCLUDES ${UD_REGISTRY_TEST_DIR} GROUP ud_registry_tests TIMEOUT 30)

  # Device plug-ins for the loader: one with a full information record, one whose record
  # is four bytes short, one that needs a symbol defined nowhere (its metadata is sound,
  # the dynamic linker refuses it). They live outside bin/, which the device manager scans.
  set(UD_TEST_PLUGIN_DIR ${PROJECT_BINARY_DIR}/test-plugins/UnifiedDevices)
  foreach(kind Good Short Unresolved)
    set(plugin udTestPlugin${kind})
    add_library(${plugin} MODULE ${UD_REGISTRY_TEST_DIR}/TestDevicePlugin.h ${UD_REGISTRY_TEST_DIR}/TestDevicePlugin.cpp)
    target_link_libraries(${plugin} PRIVATE KRPSDK Qt5::Core)
    set_target_properties(${plugin} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${UD_TEST_PLUGIN_DIR})
  endforeach()
  target_compile_definitions(udTestPluginGood PRIVATE TEST_PLUGIN_DRIVER="TestGood" TEST_PLUGIN_INFO_SIZE=204)
  target_compile_definitions(udTestPluginShort PRIVATE TEST_PLUGIN_DRIVER="TestShort" TEST_PLUGIN_INFO_SIZE=200)
  target_compile_definitions(udTestPluginUnresolved PRIVATE TEST_PLUGIN_DRIVER="TestUnresolved"
    TEST_PLUGIN_INFO_SIZE=204 TEST_PLUGIN_UNRESOLVED)

  panel_add_test(tst_UDPluginLoader
    SOURCES ${UD_REGISTRY_TEST_DIR}/tst_UDPluginLoader.cpp ${UD_REGISTRY_TEST_DIR}/RecordingRegistry.h
    LIBS KRPSDK INCLUDES ${UD_REGISTRY_TEST_DIR} GROUP ud_registry_tests TIMEOUT 60
    DEFINES
      UD_TEST_PLUGIN_GOOD="$<TARGET_FILE:udTestPluginGood>"
      UD_TEST_PLUGIN_SHORT="$<TARGET_FILE:udTestPluginShort>"
      UD_TEST_PLUGIN_UNRESOLVED="$<TARGET_FILE:udTestPluginUnresolved>"
      UD_TEST_OWN_LIBRARY="$<TARGET_FILE:KRPSDK>")
  add_dependencies(tst_UDPluginLoader udTestPluginGood udTestPluginShort udTestPluginUnresolved)

  panel_add_test(tst_StaticDeviceTree
    SOURCES ${UD_REGISTRY_TEST_DIR}/tst_StaticDeviceTree.cpp ${UD_REGISTRY_TEST_DIR}/RecordingRegistry.h
    LIBS KRPSDK INCLUDES ${UD_REGISTRY_TEST_DIR} GROUP ud_registry_tests TIMEOUT 60)

  panel_add_test(tst_OldCommDriver SOURCES ${UD_REGISTRY_TEST_DIR}/tst_OldCommDriver.cpp LIBS KRPSDK
    GROUP ud_registry_tests TIMEOUT 30)
  panel_add_test(tst_AddressNode SOURCES ${UD_REGISTRY_TEST_DIR}/tst_AddressNode.cpp LIBS KRPSDK
    GROUP ud_registry_tests TIMEOUT 30)

  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/registry/tst_SerialSettings.cpp AND TARGET PanelTransfer)
    panel_add_test(tst_SerialSettings SOURCES ${UD_REGISTRY_TEST_DIR}/tst_SerialSettings.cpp LIBS KRPSDK PanelTransfer TIMEOUT 30)
  endif()
endif()
