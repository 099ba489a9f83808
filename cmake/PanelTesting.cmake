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

# panel_test_sigterm_note(<target>): the program tells the sender of a SIGTERM
# that ends it (tests/support/SigtermNote.cpp), compiled once for all.
function(panel_test_sigterm_note target)
  if(NOT TARGET PanelSigtermNote)
    add_library(PanelSigtermNote OBJECT ${PANEL_TEST_GROUP_DIR}/../SigtermNote.cpp)
    set_target_properties(PanelSigtermNote PROPERTIES AUTOMOC OFF)
  endif()
  target_link_libraries(${target} PRIVATE PanelSigtermNote)
endfunction()

# Grouped tests: the tests of a group share one program whose sources compile
# in unity batches, so the Qt and project headers are parsed once per batch
# instead of once per test (under the sanitizers parsing is three quarters of
# a test's compile time), with one moc step and one link for the group.
option(PANEL_TEST_GROUPS "Build the tests of a GROUP as one program" ON)
# Test code compiles without optimisation, so parsing the headers is most of a
# batch's time: a group's batches are larger than the libraries' (every group
# fits one or two).
set(PANEL_TEST_GROUP_BATCH_SIZE 16 CACHE STRING "Sources per translation unit of a grouped test program")
get_filename_component(PANEL_TEST_GROUP_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/support/group ABSOLUTE)

# panel_test_group(<program>): the program of a group, made at its first test.
function(panel_test_group program)
  if(TARGET ${program})
    return()
  endif()
  add_executable(${program} ${PANEL_TEST_GROUP_DIR}/TestGroupMain.cpp)
  target_link_libraries(${program} PRIVATE Qt5::Test Qt5::Core)
  # The entry macros come ahead of each test's source (in a batch, ahead of
  # each source it includes); the main() and moc's sources go without them, as
  # parsing Qt Test there would cost as much as a test.
  # In a batch each test's class is defined outside the main file, which makes
  # GCC take members of file-local types for an ODR hazard; a test's source
  # joins one batch only. (Clang has no such warning and refuses the option.)
  target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_target_properties(${program} PROPERTIES
    UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"${PANEL_TEST_GROUP_DIR}/TestGroupEntry.h\"")
  set_source_files_properties(${PANEL_TEST_GROUP_DIR}/TestGroupMain.cpp TARGET_DIRECTORY ${program}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  panel_target(${program})
  panel_test_code(${program})
  panel_test_sigterm_note(${program})
  panel_unity_build(${program})
  if(PANEL_UNITY_BUILD)
    set_target_properties(${program} PROPERTIES UNITY_BUILD_BATCH_SIZE ${PANEL_TEST_GROUP_BATCH_SIZE})
  endif()
endfunction()

# panel_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>]
#                [INCLUDES <dirs...>] [DEFINES <definitions...>] [GROUP <program> [SEPARATE]])
# One Qt Test executable registered with CTest, headless. With GROUP the test
# joins that program instead (its first source expands QTEST_MAIN or a kin;
# every test of a group names the same LIBS, so each runs as it would alone);
# <name> stays a target that builds the program. SEPARATE keeps the test's
# sources out of the batches, for file-local helpers that clash with another
# test's. A grouped test takes no target_* calls of its own: INCLUDES and
# DEFINES stand for them. They reach the whole program, so that the test's
# sources stay in the batches: a definition names one thing with one value
# in every test that gives it (two values fail the build as a redefinition).
function(panel_add_test name)
  cmake_parse_arguments(T "SEPARATE" "TIMEOUT;GROUP" "SOURCES;LIBS;LABELS;INCLUDES;DEFINES" ${ARGN})
  if(T_GROUP AND PANEL_TEST_GROUPS)
    panel_add_grouped_test(${name} ${T_GROUP} "${T_SOURCES}" "${T_LIBS}" "${T_SEPARATE}")
    target_include_directories(${T_GROUP} PRIVATE ${T_INCLUDES})
    target_compile_definitions(${T_GROUP} PRIVATE ${T_DEFINES})
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Core ${T_LIBS})
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
    panel_target(${name})
    panel_test_code(${name})
    panel_test_sigterm_note(${name})
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A cold run has no record of test times yet; the time-out is the best guess
  # of a test's length, so that the long ones start first and none of them
  # runs alone at the end.
  # QT_XCB_GL_INTEGRATION=none: the panel draws without OpenGL, and Mesa's
  # software driver, which the xcb platform otherwise loads to probe GLX,
  # leaves an allocation behind when it is unloaded at exit (a leak report
  # from an unknown module in every program shown on a test display).
  # Qt Test's watchdog can miss the start of the next test function and keep
  # the first one's deadline (Qt 5.15): its 300 s would then cover several
  # functions and kill a test well inside its own bound. The watchdog's bound
  # is the test's, less the time for its stack dump before CTest ends it.
  math(EXPR qt_function_ms "(${T_TIMEOUT} - 10) * 1000")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_XCB_GL_INTEGRATION=none;PANEL_RUNTIME_SERVER_PORT=0;PANEL_PCLINK_TCP_PORT=0;PANEL_PCLINK_UDP_PORT=0;PANEL_TEST_BIN=${PANEL_BIN_DIR};LSAN_OPTIONS=suppressions=${PANEL_LSAN_SUPPRESSIONS}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1;QTEST_FUNCTION_TIMEOUT=${qt_function_ms}")
endfunction()

# The grouped half of panel_add_test: the test's sources join the group's
# program and CTest runs "<program> <base name of the first source>".
function(panel_add_grouped_test name program sources libs separate)
  panel_test_group(${program})
  get_target_property(group_libs ${program} PANEL_TEST_GROUP_LIBS)
  if(group_libs AND NOT group_libs STREQUAL "${libs}")
    message(FATAL_ERROR "test ${name}: the tests of ${program} link ${group_libs}, not ${libs}")
  endif()
  set_target_properties(${program} PROPERTIES PANEL_TEST_GROUP_LIBS "${libs}")
  list(GET sources 0 main_source)
  get_filename_component(entry ${main_source} NAME_WE)
  get_filename_component(main_path ${main_source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(STRINGS ${main_path} test_main REGEX "^QTEST_(GUILESS_|APPLESS_)?MAIN\\(")
  if(NOT test_main)
    message(FATAL_ERROR "test ${name}: a grouped test's first source expands QTEST_MAIN or a kin")
  endif()
  get_target_property(entries ${program} PANEL_TEST_GROUP_ENTRIES)
  if(entries AND entry IN_LIST entries)
    message(FATAL_ERROR "test ${name}: ${program} already has a test named ${entry}")
  endif()
  set_property(TARGET ${program} APPEND PROPERTY PANEL_TEST_GROUP_ENTRIES ${entry})
  target_sources(${program} PRIVATE ${sources})
  if(NOT group_libs)
    target_link_libraries(${program} PRIVATE ${libs})
  endif()
  # A source outside the batches takes the entry macros on its command line
  # (a source with options of its own never joins a batch).
  if(separate OR NOT PANEL_UNITY_BUILD)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${program} PROPERTIES
      SKIP_UNITY_BUILD_INCLUSION ON
      COMPILE_OPTIONS "-include;${PANEL_TEST_GROUP_DIR}/TestGroupEntry.h")
  endif()
  # Part of the default build: what a test's name depends on (peers, plug-ins,
  # programs it starts) must be built with the program.
  add_custom_target(${name} ALL)
  add_dependencies(${name} ${program})
  add_test(NAME ${name} COMMAND ${program} ${entry})
endfunction()
