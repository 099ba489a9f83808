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
  # GCC leaves float-cast-overflow out of "undefined"; a corrupt project file can put any double where an integer belongs.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Precompiled Qt headers: built once, in one small target, and reused by every
# target of the tree. A precompiled file per target costs more than it saves.
set(PANEL_PCH_HEADERS <QObject> <QString> <QByteArray> <QVariant> <QVector> <QList> <QMap> <QHash> <QMutex> <QDebug>)
function(panel_target target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  if(NOT TARGET PanelPch)
    file(WRITE ${PROJECT_BINARY_DIR}/PanelPch.cpp "// holds the shared precompiled headers\n")
    add_library(PanelPch STATIC ${PROJECT_BINARY_DIR}/PanelPch.cpp)
    target_link_libraries(PanelPch PRIVATE Qt5::Core)
    set_target_properties(PanelPch PROPERTIES AUTOMOC OFF)
    target_precompile_headers(PanelPch PRIVATE ${PANEL_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM PanelPch)
endfunction()
