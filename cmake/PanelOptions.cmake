# Compiler settings shared by every target of the tree.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Werror -Wno-deprecated-declarations)
add_compile_definitions(QT_NO_FOREACH QT_DEPRECATED_WARNINGS_SINCE=0x050F00)
if(PANEL_HOST_BUILD)
  add_compile_definitions(PANEL_HOST_BUILD=1)
endif()

if(PANEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled Qt headers: one header set, reused by every target that asks.
set(PANEL_PCH_HEADERS <QtCore/QtCore>)
function(panel_target target)
  if(NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${PANEL_PCH_HEADERS})
  endif()
endfunction()
