# Runs npm for the OPC UA peer (cmake -DNPM=... -DPREFIX=... -P this file). A
# failure is reported, not fatal: the tests that need the peer skip (under CI they fail).
file(MAKE_DIRECTORY ${PREFIX})
execute_process(
  COMMAND ${NPM} install --no-save --no-audit --no-fund --no-package-lock --prefix ${PREFIX} node-opcua@2.140.0
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE result
  OUTPUT_FILE ${PREFIX}/install.log
  ERROR_FILE ${PREFIX}/install.log)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/node_modules/node-opcua/package.json)
  message(WARNING "npm could not install the OPC UA test peer (see ${PREFIX}/install.log); its tests will skip, or fail under CI")
endif()
