# Compiler settings shared by every target of the tree.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# gold links the tree's many test programs in half the time of the default
# linker (it ships with binutils, so every host that builds has it).
option(PANEL_GOLD_LINKER "Link with gold where the compiler can" ON)
if(PANEL_GOLD_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold PANEL_HAS_GOLD_LINKER)
  if(PANEL_HAS_GOLD_LINKER)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

# The ThreadSanitizer build (clang) turns this off: clang warns where GCC,
# the build's compiler, does not, and that run looks for races.
option(PANEL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra -Wno-deprecated-declarations)
if(PANEL_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
add_compile_definitions(QT_NO_FOREACH QT_DEPRECATED_WARNINGS_SINCE=0x050F00)
if(PANEL_HOST_BUILD)
  add_compile_definitions(PANEL_HOST_BUILD=1)
endif()

if(PANEL_SANITIZE)
  # GCC leaves float-cast-overflow out of "undefined"; a corrupt project file can put any double where an integer belongs.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Unity builds: the big libraries compile their sources in batches of eight
# per translation unit, which parses the Qt headers once per batch instead of
# once per source (under the sanitizers less than half the compile time).
option(PANEL_UNITY_BUILD "Compile the big libraries' sources in batches" ON)
set(PANEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per translation unit of a unity build")
# panel_unity_build(<target> [SEPARATE <files...>]): SEPARATE names the sources
# that keep a translation unit of their own, those whose file-local helpers
# share a name with another source's.
function(panel_unity_build target)
  if(NOT PANEL_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(U "" "" "SEPARATE" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PANEL_UNITY_BATCH_SIZE})
  if(U_SEPARATE)
    set_source_files_properties(${U_SEPARATE} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# Precompiled Qt headers: built once, in one small target, and reused by every
# target of the tree. A precompiled file per target costs more than it saves.
set(PANEL_PCH_HEADERS <QObject> <QString> <QByteArray> <QVariant> <QVector> <QList> <QMap> <QHash> <QMutex> <QDebug>)
function(panel_target target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  if(NOT TARGET PanelPch)
    # Written only when it changes: a new configure run must rebuild nothing.
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/PanelPch.cpp CONTENT "// holds the shared precompiled headers\n")
    add_library(PanelPch STATIC ${PROJECT_BINARY_DIR}/PanelPch.cpp)
    target_link_libraries(PanelPch PRIVATE Qt5::Core)
    set_target_properties(PanelPch PROPERTIES AUTOMOC OFF)
    target_precompile_headers(PanelPch PRIVATE ${PANEL_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM PanelPch)
endfunction()

include(PanelMoc)
