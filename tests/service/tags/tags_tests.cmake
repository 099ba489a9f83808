# Tag table, value conversion, text references and limits of the service.
foreach(t TagTable TagValueConverter TagLimits TagTextResolver TagTableNodes)
  panel_add_test(tst_${t}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tags/tst_${t}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tags/FakeTagValueSource.h
    LIBS PanelService GROUP service_core_tests
    TIMEOUT 60
    LABELS service tags)
endforeach()
