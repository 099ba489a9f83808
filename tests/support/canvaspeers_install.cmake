# Runs npm for the canvas reference (cmake -DNPM=... -DPREFIX=... -P this
# file). A failure is reported, not fatal: the comparison skips (under CI it fails).
file(MAKE_DIRECTORY ${PREFIX})
execute_process(
  COMMAND ${NPM} install --no-save --no-audit --no-fund --no-package-lock --prefix ${PREFIX} @napi-rs/canvas@1.2.1
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE result
  OUTPUT_FILE ${PREFIX}/install.log
  ERROR_FILE ${PREFIX}/install.log)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/node_modules/@napi-rs/canvas/package.json)
  message(WARNING "npm could not install the canvas reference (see ${PREFIX}/install.log); the comparison will skip, or fail under CI")
endif()
