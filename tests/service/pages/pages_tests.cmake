# Page groups, pre-read and recipe queries, end to end on a builder-made
# project with a libmodbus TCP server on 127.0.0.1.
set(PAGES_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/pages)
set(PAGES_FACADE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
if(EXISTS ${PAGES_TEST_DIR}/tst_PageTags.cpp
   AND TARGET ProjectBuilderLib AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_PageTags
    SOURCES ${PAGES_TEST_DIR}/tst_PageTags.cpp ${PAGES_FACADE_DIR}/FakeMainWindow.cpp ${PAGES_FACADE_DIR}/ServiceProject.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK Qt5::Sql
    TIMEOUT 60
    LABELS service pages integration)
  target_include_directories(tst_PageTags PRIVATE ${PAGES_FACADE_DIR})
  add_dependencies(tst_PageTags VelantraUDRuntime modbus_test_server)
endif()

# The pre-reads, one service per data row.
if(EXISTS ${PAGES_TEST_DIR}/tst_PageTagsPreRead.cpp
   AND TARGET ProjectBuilderLib AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_PageTagsPreRead
    SOURCES ${PAGES_TEST_DIR}/tst_PageTagsPreRead.cpp ${PAGES_FACADE_DIR}/FakeMainWindow.cpp ${PAGES_FACADE_DIR}/ServiceProject.cpp
    LIBS ProjectBuilderLib PanelTestSupport PanelService KRPSDK
    TIMEOUT 60
    LABELS service pages integration)
  target_include_directories(tst_PageTagsPreRead PRIVATE ${PAGES_FACADE_DIR})
  add_dependencies(tst_PageTagsPreRead VelantraUDRuntime modbus_test_server)
endif()
