# Page groups, pre-read and recipe queries, end to end on a builder-made
# project with a libmodbus TCP server on 127.0.0.1.
set(PAGES_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/pages)
if(EXISTS ${PAGES_TEST_DIR}/tst_PageTags.cpp
   AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_PageTags
    SOURCES ${PAGES_TEST_DIR}/tst_PageTags.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    TIMEOUT 60
    LABELS service pages integration)
  add_dependencies(tst_PageTags VelantraUDRuntime modbus_test_server)
endif()

# The pre-reads, one service per data row.
if(EXISTS ${PAGES_TEST_DIR}/tst_PageTagsPreRead.cpp
   AND TARGET ServiceFacadeFakes AND TARGET VelantraUDRuntime AND TARGET modbus_test_server)
  panel_add_test(tst_PageTagsPreRead
    SOURCES ${PAGES_TEST_DIR}/tst_PageTagsPreRead.cpp
    LIBS ServiceFacadeFakes GROUP service_facade_tests SEPARATE
    TIMEOUT 60
    LABELS service pages integration)
  add_dependencies(tst_PageTagsPreRead VelantraUDRuntime modbus_test_server)
endif()
