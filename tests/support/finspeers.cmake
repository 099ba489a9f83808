# The independent FINS client of the tests and benchmarks: omron-fins 0.5.0,
# installed by npm into the build folder (never into the tree), under a
# prefix of its own so that a failed node-snap7 build elsewhere leaves it.
# Without node or npm, or when npm fails (no registry), the build goes on and
# the tests that need it skip, saying why (under CI they fail).
set(PANEL_FINSPEER_DIR ${PROJECT_BINARY_DIR}/finspeer)
find_program(PANEL_NPM npm)
find_program(PANEL_NODE node)
if(PANEL_NPM AND PANEL_NODE)
  set(stamp ${PANEL_FINSPEER_DIR}/node_modules/omron-fins/lib/index.js)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${PANEL_NPM} -DPREFIX=${PANEL_FINSPEER_DIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/finspeers_install.cmake
    COMMENT "Installing the FINS test peer (omron-fins) with npm"
    VERBATIM)
  add_custom_target(fins_peers DEPENDS ${stamp})
else()
  message(STATUS "node or npm not found: the omron-fins cross-checks will skip, or fail under CI (scripts/deps.sh installs them)")
endif()
