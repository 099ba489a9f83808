# Runs npm for the EtherNet/IP peers (cmake -DNPM=... -DPREFIX=... -P this file). A
# failure is reported, not fatal: the tests that need the peers skip (under CI they fail).
file(MAKE_DIRECTORY ${PREFIX})
execute_process(
  COMMAND ${NPM} install --no-save --no-audit --no-fund --no-package-lock --prefix ${PREFIX}
    st-ethernet-ip@2.7.5 ethernet-ip@1.2.5
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE result
  OUTPUT_FILE ${PREFIX}/install.log
  ERROR_FILE ${PREFIX}/install.log)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/node_modules/ethernet-ip/package.json)
  message(WARNING "npm could not install the EtherNet/IP test peers (see ${PREFIX}/install.log); their cross-checks will skip, or fail under CI")
endif()
