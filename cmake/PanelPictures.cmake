# The programs' pictures are drawn as SVG sources and rendered to PNG at build
# time, each at the largest size a screen shows it: a QIcon never draws a
# picture larger than its pixels, and a stretched PNG of the right size looks
# sharper than one scaled up.
find_program(PANEL_RSVG_CONVERT rsvg-convert REQUIRED)

# panel_compile_resource(<out var> <resource name> <folder> <entries> <files> <what>)
# Writes <folder>/<resource name>.qrc holding <entries> (its "<file>" lines,
# paths relative to <folder>) and compiles it with rcc into
# <folder>/qrc_<resource name>.cpp, rebuilt when one of <files> changes; the
# source's path goes to <out var>.
function(panel_compile_resource out name folder entries files what)
  set(qrc ${folder}/${name}.qrc)
  set(text "<RCC>\n  <qresource prefix=\"/\">\n${entries}  </qresource>\n</RCC>\n")
  set(old "")
  # Written only when it changes, so that a new configure run rebuilds nothing.
  if(EXISTS ${qrc})
    file(READ ${qrc} old)
  endif()
  if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${qrc} "${text}")
  endif()
  set(cpp ${folder}/qrc_${name}.cpp)
  add_custom_command(OUTPUT ${cpp}
    COMMAND Qt5::rcc --name ${name} --output ${cpp} ${qrc}
    DEPENDS ${qrc} ${files}
    WORKING_DIRECTORY ${folder}
    COMMENT "Compiling ${what}"
    VERBATIM)
  set(${out} ${cpp} PARENT_SCOPE)
endfunction()

# panel_add_pictures(<out var> <resource name> <manifest>)
# The manifest has one picture a line: "<name> <width> <height> [<alias>...]";
# "#" starts a comment. <name>.svg sits in "src" beside the manifest; the
# picture becomes ":/images/<name>.png" (and ":/images/<alias>" for each
# alias) of the generated resource <resource name>, whose compiled source is
# appended to <out var>. A program reaches it through
# Q_INIT_RESOURCE(<resource name>) when it lives in a static library.
function(panel_add_pictures out name manifest)
  get_filename_component(manifest ${manifest} ABSOLUTE)
  get_filename_component(source_dir ${manifest} DIRECTORY)
  set(source_dir ${source_dir}/src)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  file(STRINGS ${manifest} lines REGEX "^[^#]")
  set(entries "")
  set(pngs "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields count)
    if(count LESS 3)
      message(FATAL_ERROR "${manifest}: \"${line}\" lacks a width or height")
    endif()
    list(GET fields 0 picture)
    list(GET fields 1 width)
    list(GET fields 2 height)
    set(svg ${source_dir}/${picture}.svg)
    if(NOT EXISTS ${svg})
      message(FATAL_ERROR "${manifest}: ${picture}.svg is missing")
    endif()
    set(png ${out_dir}/images/${picture}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}/images
      COMMAND ${PANEL_RSVG_CONVERT} --width ${width} --height ${height} --format png --output ${png} ${svg}
      DEPENDS ${svg} ${manifest}
      COMMENT "Rendering ${picture}.png (${width} x ${height})"
      VERBATIM)
    list(APPEND pngs ${png})
    string(APPEND entries "    <file>images/${picture}.png</file>\n")
    set(aliases "")
    if(count GREATER 3)
      list(SUBLIST fields 3 -1 aliases)
    endif()
    foreach(alias IN LISTS aliases)
      string(APPEND entries "    <file alias=\"images/${alias}\">images/${picture}.png</file>\n")
    endforeach()
  endforeach()
  panel_compile_resource(cpp ${name} ${out_dir} "${entries}" "${pngs}" "the pictures of ${name}")
  set(${out} ${${out}} ${cpp} PARENT_SCOPE)
endfunction()
