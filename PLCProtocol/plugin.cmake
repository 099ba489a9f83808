# The protocol plug-in: a Qt plug-in that registers the drivers' factories.
# Built into the program folder as exactly "libVelantraUDRuntime.so", the name
# the device manager loads it by.
add_library(VelantraUDRuntime MODULE
  ${CMAKE_CURRENT_LIST_DIR}/VelantraUDRuntimePlugin.cpp
)
set_target_properties(VelantraUDRuntime PROPERTIES
  PREFIX "lib"
  OUTPUT_NAME "VelantraUDRuntime"
  SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${PANEL_BIN_DIR}
)
target_link_libraries(VelantraUDRuntime PRIVATE PLCProtocolDrivers KRPSDK Qt5::Core)
panel_target(VelantraUDRuntime)
