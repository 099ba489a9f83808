# Writes OUTPUT: the licence statements of the outside libraries the panel's
# programs link (and of the pinyin dictionary's data), as Debian's copyright
# files give them; each package once, those missing on this machine left out.
#   cmake -DOUTPUT=<file> -P collect_licences.cmake
set(packages
  libqt5core5a libqt5script5 libqt5svg5 libqt5waylandcompositor5
  libmodbus5 libsqlite3-0 zlib1g libssl3 libquazip1-qt5-1
  libwmf-0.2-7 libemf2svg1 libzint2.11 libzint2.9 libqrencode4
  rime-data-pinyin-simp)
set(text "Outside libraries of this panel and their licences, as the Debian packages state them.\n")
foreach(package ${packages})
  set(copyright /usr/share/doc/${package}/copyright)
  if(EXISTS ${copyright})
    file(READ ${copyright} body)
    string(APPEND text "\n==== ${package} ====\n\n${body}")
  endif()
endforeach()
file(WRITE ${OUTPUT}.part "${text}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
