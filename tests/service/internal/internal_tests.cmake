# Internal tags refreshed from the panel's register memory, against the
# recording service of the read and write paths.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/FakeTagService.cpp)
  panel_add_test(tst_InternalTagRefresher
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/internal/tst_InternalTagRefresher.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/FakeTagService.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/FakeCommInterFace.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/FakePhysicalDevice.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/FakeProtocolDevice.cpp
    LIBS PanelTestSupport PanelService KRPSDK
    TIMEOUT 60
    LABELS service internal)
  target_include_directories(tst_InternalTagRefresher PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/readwrite
    ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling)
endif()
