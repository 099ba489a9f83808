# Catalogues of a program's own texts: <language>.ts beside the sources,
# compiled by lrelease at build time (panel_compile_resource: PanelPictures).
find_program(PANEL_LRELEASE NAMES lrelease lrelease-qt5 REQUIRED)

# panel_add_translations(<out var> <resource name> <folder> <prefix> <language>...)
# Each <folder>/<language>.ts becomes ":/<prefix>/<language>.qm" of the
# generated resource <resource name>, whose compiled source is appended to
# <out var>. A program reaches it through Q_INIT_RESOURCE(<resource name>)
# when it lives in a static library.
function(panel_add_translations out name folder prefix)
  get_filename_component(folder ${folder} ABSOLUTE)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(entries "")
  set(files "")
  foreach(language IN LISTS ARGN)
    set(ts ${folder}/${language}.ts)
    set(qm ${out_dir}/${prefix}/${language}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}/${prefix}
      COMMAND ${PANEL_LRELEASE} -silent ${ts} -qm ${qm}
      DEPENDS ${ts}
      COMMENT "Compiling the ${language} texts of ${name}"
      VERBATIM)
    string(APPEND entries "    <file>${prefix}/${language}.qm</file>\n")
    list(APPEND files ${qm})
  endforeach()
  panel_compile_resource(cpp ${name} ${out_dir} "${entries}" "${files}" "the catalogues of ${name}")
  set(${out} ${${out}} ${cpp} PARENT_SCOPE)
endfunction()
