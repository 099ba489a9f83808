# Found from this file, so that the project also builds inside another one.
get_filename_component(PANEL_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp ABSOLUTE)

# panel_test_code(<target>): in the sanitizer build, test programs and their
# fixtures are compiled without optimisation. They run briefly and are compiled
# once per change, so the optimiser's time (a quarter of a test's compile time
# under the sanitizers) buys nothing; the code under test keeps its own options.
# Other builds keep one optimisation level: benchmarks use the fixtures, and a
# precompiled header only serves sources of its own level.
function(panel_test_code target)
  if(PANEL_SANITIZE AND CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# panel_add_test_library(<name> SOURCES <files...> [LIBS <targets...>] [INCLUDES <dirs...>])
# A static library of fakes or fixtures shared by several test programs,
# compiled once instead of once per program. LIBS and INCLUDES are public.
function(panel_add_test_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC Qt5::Core ${L_LIBS})
  target_include_directories(${name} PUBLIC ${L_INCLUDES})
  panel_target(${name})
  panel_test_code(${name})
endfunction()

# panel_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
# One Qt Test executable registered with CTest, headless.
function(panel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Core ${T_LIBS})
  panel_target(${name})
  panel_test_code(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A cold run has no record of test times yet; the time-out is the best guess
  # of a test's length, so that the long ones start first and none of them
  # runs alone at the end.
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PANEL_RUNTIME_SERVER_PORT=0;PANEL_TEST_BIN=${PANEL_BIN_DIR};LSAN_OPTIONS=suppressions=${PANEL_LSAN_SUPPRESSIONS}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1")
endfunction()
