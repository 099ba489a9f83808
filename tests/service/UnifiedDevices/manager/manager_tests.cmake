# The runtime device manager: plug-in loading, registration, pools, the tag store.
if(NOT TARGET PanelService OR NOT TARGET VelantraUDRuntime OR NOT TARGET PanelTestSupport)
  return()
endif()

# A plug-in that claims a driver name the protocol plug-in also carries; kept
# out of the program folder so that no other test loads it.
add_library(manager_clashing_plugin MODULE ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/manager/ClashingPlugin.cpp)
set_target_properties(manager_clashing_plugin PROPERTIES
  PREFIX "lib" OUTPUT_NAME "ClashingPlugin"
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/testplugins)
target_link_libraries(manager_clashing_plugin PRIVATE KRPSDK Qt5::Core)
panel_target(manager_clashing_plugin)

panel_add_test(tst_RuntimeUDManager
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/manager/tst_RuntimeUDManager.cpp
  LIBS PanelService PanelTestSupport GROUP service_support_tests SEPARATE
  DEFINES CLASHING_PLUGIN="$<TARGET_FILE:manager_clashing_plugin>"
  TIMEOUT 60
  LABELS service manager)
add_dependencies(tst_RuntimeUDManager VelantraUDRuntime manager_clashing_plugin)

panel_add_test(tst_TagStore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/manager/tst_TagStore.cpp
  LIBS PanelTestSupport PLCProtocolDrivers PLCProtocolTestFakes PanelService KRPSDK GROUP device_link_tests
  TIMEOUT 60
  LABELS service manager)
