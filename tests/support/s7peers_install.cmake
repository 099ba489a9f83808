# Runs npm for the S7 peers (cmake -DNPM=... -DPREFIX=... -P this file). A
# failure is reported, not fatal: the tests that need the peers skip (under CI they fail).
file(MAKE_DIRECTORY ${PREFIX})
execute_process(
  COMMAND ${NPM} install --no-save --no-audit --no-fund --no-package-lock --build-from-source --nodedir=/usr
    --prefix ${PREFIX} node-snap7@1.0.9 nodes7@0.3.18
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE result
  OUTPUT_FILE ${PREFIX}/install.log
  ERROR_FILE ${PREFIX}/install.log)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/node_modules/node-snap7/build/Release/node_snap7.node)
  message(WARNING "npm could not install the S7 test peers (see ${PREFIX}/install.log); the S7 tests will skip, or fail under CI")
endif()
