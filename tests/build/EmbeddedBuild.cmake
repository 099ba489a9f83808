# cmake -P script: configures, builds and runs the host program of host/ with
# the project embedded. Variables: PANEL_SOURCE, HOST_SOURCE, WORK_DIR,
# GENERATOR, C_COMPILER, CXX_COMPILER; JOBS from the environment (default 2).
foreach(v PANEL_SOURCE HOST_SOURCE WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "embedded build: ${v} not set")
  endif()
endforeach()
set(jobs 2)
if(DEFINED ENV{JOBS} AND "$ENV{JOBS}" MATCHES "^[1-9][0-9]*$")
  set(jobs $ENV{JOBS})
endif()

# The host's sources live outside the project's tree, as a real host's would.
file(REMOVE_RECURSE ${WORK_DIR}/src)
file(COPY ${HOST_SOURCE}/ DESTINATION ${WORK_DIR}/src)

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "embedded build: ${step} failed (${rc}):\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# A host's own defaults otherwise: precompiled headers on (the libraries share
# one; without it this cold build took a quarter more CPU time).
run(configure ${CMAKE_COMMAND} -S ${WORK_DIR}/src -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DPANEL_DIR=${PANEL_SOURCE})
# The embedded project must leave its tests and benchmarks out unless asked.
file(STRINGS ${WORK_DIR}/build/CMakeCache.txt tests_option REGEX "^PANEL_TESTS:")
if(NOT tests_option STREQUAL "PANEL_TESTS:BOOL=OFF")
  message(FATAL_ERROR "embedded build: the test suite is on by default (${tests_option})")
endif()
run(build ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target panel_host --parallel ${jobs})
run(run ${WORK_DIR}/build/panel/bin/panel_host)
if(NOT step_output MATCHES "panel host: PanelService linked")
  message(FATAL_ERROR "embedded build: unexpected output of the host program:\n${step_output}")
endif()
message(STATUS "${step_output}")
