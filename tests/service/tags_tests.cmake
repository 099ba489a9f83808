# Tag table, value conversion, text references and limits of the service.
# The tests build the tag sources themselves, so that they do not wait for
# the rest of the service library.
set(PANEL_TAG_SOURCES)
foreach(f TagLimit TagScaling TagRecord TagTableReader TagTableWriter TagTable TagValueConverter
          TagValueSource TagReference TagTextResolver TagLimits)
  list(APPEND PANEL_TAG_SOURCES ${CMAKE_SOURCE_DIR}/service/${f}.cpp)
endforeach()
foreach(t TagTable TagValueConverter TagLimits TagTextResolver)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tags/tst_${t}.cpp)
    panel_add_test(tst_${t}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tags/tst_${t}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tags/FakeTagValueSource.h
              ${PANEL_TAG_SOURCES}
      LIBS KRPSDK PanelShared
      TIMEOUT 60
      LABELS service tags)
    target_include_directories(tst_${t} PRIVATE ${CMAKE_SOURCE_DIR}/service ${CMAKE_SOURCE_DIR}/service/UnifiedDevices)
  endif()
endforeach()

# The table turned into the registry's nodes: needs the whole service library.
if(TARGET PanelService AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tags/tst_TagTableNodes.cpp)
  panel_add_test(tst_TagTableNodes
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tags/tst_TagTableNodes.cpp
    LIBS PanelService
    TIMEOUT 60
    LABELS service tags)
endif()
