# The reference of the script canvas's pixel checks: @napi-rs/canvas, a
# browser-style 2D canvas for node, installed by npm into the build folder
# (never into the tree). Without node or npm, or when npm fails (no
# registry), the build goes on and the comparison skips, saying why (under CI it fails).
set(PANEL_CANVASPEER_DIR ${PROJECT_BINARY_DIR}/canvaspeer)
find_program(PANEL_NPM npm)
find_program(PANEL_NODE node)
if(PANEL_NPM AND PANEL_NODE)
  set(stamp ${PANEL_CANVASPEER_DIR}/node_modules/@napi-rs/canvas/package.json)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${PANEL_NPM} -DPREFIX=${PANEL_CANVASPEER_DIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/canvaspeers_install.cmake
    COMMENT "Installing the canvas reference (@napi-rs/canvas) with npm"
    VERBATIM)
  add_custom_target(canvas_peers DEPENDS ${stamp})
else()
  message(STATUS "node or npm not found: the canvas pixel comparison will skip, or fail under CI (scripts/deps.sh installs them)")
endif()
