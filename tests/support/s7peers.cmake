# The independent S7 peers of the tests and benchmarks: node-snap7 (the snap7
# server) and nodes7, installed by npm into the build folder (never into the
# tree). node-snap7 is compiled by node-gyp against the system's node headers.
# Without node or npm, or when npm fails (no registry), the build goes on and
# the S7 tests skip, saying why (under CI they fail).
set(PANEL_S7PEER_DIR ${PROJECT_BINARY_DIR}/s7peer)
list(APPEND PANEL_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/S7TestServer.cpp)
set(PANEL_S7PEER_DEFINITIONS PANEL_S7PEER_DIR="${PANEL_S7PEER_DIR}"
  PANEL_TEST_SUPPORT_DIR="${CMAKE_CURRENT_LIST_DIR}")

find_program(PANEL_NPM npm)
find_program(PANEL_NODE node)
if(PANEL_NPM AND PANEL_NODE)
  set(stamp ${PANEL_S7PEER_DIR}/node_modules/node-snap7/build/Release/node_snap7.node)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${PANEL_NPM} -DPREFIX=${PANEL_S7PEER_DIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/s7peers_install.cmake
    COMMENT "Installing the S7 test peers (node-snap7, nodes7) with npm"
    VERBATIM)
  add_custom_target(s7_peers DEPENDS ${stamp})
else()
  message(STATUS "node or npm not found: the S7 tests will skip, or fail under CI (scripts/deps.sh installs them)")
endif()

function(panel_support_needs_s7_peers)
  if(TARGET PanelTestSupport)
    target_compile_definitions(PanelTestSupport PRIVATE ${PANEL_S7PEER_DEFINITIONS})
    if(TARGET s7_peers)
      add_dependencies(PanelTestSupport s7_peers)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL panel_support_needs_s7_peers)
