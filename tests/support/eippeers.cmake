# The independent EtherNet/IP clients of the tests and benchmarks: st-ethernet-ip 2.7.5
# (connected) and ethernet-ip 1.2.5 (unconnected), installed by npm into the build
# folder (never into the tree). Without node or npm, or when npm fails (no registry),
# the build goes on and the tests that need them skip, saying why (under CI they fail).
set(PANEL_EIPPEER_DIR ${PROJECT_BINARY_DIR}/eippeer)
find_program(PANEL_NPM npm)
find_program(PANEL_NODE node)
if(PANEL_NPM AND PANEL_NODE)
  set(stamp ${PANEL_EIPPEER_DIR}/node_modules/st-ethernet-ip/package.json)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${PANEL_NPM} -DPREFIX=${PANEL_EIPPEER_DIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/eippeers_install.cmake
    COMMENT "Installing the EtherNet/IP test peers (st-ethernet-ip, ethernet-ip) with npm"
    VERBATIM)
  add_custom_target(eip_peers DEPENDS ${stamp})
else()
  message(STATUS "node or npm not found: the EtherNet/IP client cross-checks will skip, or fail under CI (scripts/deps.sh installs them)")
endif()
