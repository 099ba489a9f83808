# The independent MC protocol client of the tests and benchmarks: mcprotocol
# 0.1.2, installed by npm into the build folder (never into the tree).
# Without node or npm, or when npm fails (no registry), the build goes on and
# the tests that need it skip, saying why (under CI they fail).
set(PANEL_MCPEER_DIR ${PROJECT_BINARY_DIR}/mcpeer)
find_program(PANEL_NPM npm)
find_program(PANEL_NODE node)
if(PANEL_NPM AND PANEL_NODE)
  set(stamp ${PANEL_MCPEER_DIR}/node_modules/mcprotocol/mcprotocol.js)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${PANEL_NPM} -DPREFIX=${PANEL_MCPEER_DIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/mcpeers_install.cmake
    COMMENT "Installing the MC protocol test peer (mcprotocol) with npm"
    VERBATIM)
  add_custom_target(mc_peers DEPENDS ${stamp})
else()
  message(STATUS "node or npm not found: the mcprotocol cross-checks will skip, or fail under CI (scripts/deps.sh installs them)")
endif()
