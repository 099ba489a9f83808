# The independent OPC UA peers of the tests, benchmarks and demo: node-opcua
# 2.140.0 (the newest that runs on Debian 12's node 18), installed by npm into
# the build folder (never into the tree). Without node or npm, or when npm
# fails (no registry), the build goes on and the OPC UA tests skip, saying why (under CI they fail).
set(PANEL_OPCUAPEER_DIR ${PROJECT_BINARY_DIR}/opcuapeer)
list(APPEND PANEL_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/OpcUaTestServer.cpp)
set(PANEL_OPCUAPEER_DEFINITIONS PANEL_OPCUAPEER_DIR="${PANEL_OPCUAPEER_DIR}"
  PANEL_TEST_SUPPORT_DIR="${CMAKE_CURRENT_LIST_DIR}")

find_program(PANEL_NPM npm)
find_program(PANEL_NODE node)
if(PANEL_NPM AND PANEL_NODE)
  set(stamp ${PANEL_OPCUAPEER_DIR}/node_modules/node-opcua/package.json)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${PANEL_NPM} -DPREFIX=${PANEL_OPCUAPEER_DIR}
      -P ${CMAKE_CURRENT_LIST_DIR}/opcuapeers_install.cmake
    COMMENT "Installing the OPC UA test peer (node-opcua) with npm"
    VERBATIM)
  add_custom_target(opcua_peers DEPENDS ${stamp})
else()
  message(STATUS "node or npm not found: the OPC UA tests will skip, or fail under CI (scripts/deps.sh installs them)")
endif()

function(panel_support_needs_opcua_peers)
  if(TARGET PanelTestSupport)
    target_compile_definitions(PanelTestSupport PRIVATE ${PANEL_OPCUAPEER_DEFINITIONS})
    if(TARGET opcua_peers)
      add_dependencies(PanelTestSupport opcua_peers)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL panel_support_needs_opcua_peers)

# A server whose answers a test writes, on the stack's own encoding.
if(TARGET PanelUaStack)
  add_library(UaScriptedServer STATIC ${CMAKE_CURRENT_LIST_DIR}/UaScriptedServer.cpp)
  target_include_directories(UaScriptedServer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(UaScriptedServer PUBLIC PanelUaStack)
  set_target_properties(UaScriptedServer PROPERTIES AUTOMOC OFF)
  panel_test_code(UaScriptedServer)
endif()
