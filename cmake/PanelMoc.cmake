# moc for AUTOMOC without the compiler's own include folders.
#
# CMake hands moc every include folder of a target plus the compiler's implicit
# ones, and moc reads each header a class's header includes, transitively: with
# the C++ library and the C headers in reach, one header's moc read the whole
# standard library, twice the time it spent on Qt and the project (0.7 CPU s
# per header under load; the runtime library alone has 166 headers). moc needs
# none of it: the classes, interfaces and macros it resolves are Qt's and the
# project's, whose folders it keeps, so its output is the same byte for byte.
# PANEL_MOC_ALL_INCLUDES=ON hands moc everything again.
option(PANEL_MOC_ALL_INCLUDES "Give moc the compiler's implicit include folders too" OFF)

# panel_moc_wrap(<directory>): every AUTOMOC target of <directory> and below
# runs moc through the wrapper. Called once the tree is configured.
function(panel_moc_wrap directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(imported ${target} IMPORTED)
    if(automoc AND NOT imported)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${PANEL_MOC_WRAPPER})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    panel_moc_wrap(${subdirectory})
  endforeach()
endfunction()

function(panel_moc_wrap_tree)
  if(PANEL_MOC_ALL_INCLUDES OR NOT TARGET Qt5::moc OR NOT CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    return()
  endif()
  get_target_property(PANEL_QT_MOC Qt5::moc IMPORTED_LOCATION)
  set(PANEL_MOC_DROPPED)
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(APPEND PANEL_MOC_DROPPED "    '-I${dir}') ;;\n")
  endforeach()
  set(PANEL_MOC_WRAPPER ${PROJECT_BINARY_DIR}/panel-moc/moc)
  configure_file(${PANEL_MOC_TEMPLATE} ${PANEL_MOC_WRAPPER}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    @ONLY)
  panel_moc_wrap(${PROJECT_SOURCE_DIR})
endfunction()

set(PANEL_MOC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/panel-moc.sh.in)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL panel_moc_wrap_tree)
