# The read and write paths of the tag-value service, against a recording
# service, real register memory and real connection objects over fake devices.
set(READWRITE_TEST_FAKES
  ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/FakeTagService.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/FakeCommInterFace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/FakePhysicalDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/FakeProtocolDevice.cpp
)
foreach(test tst_TagWriter tst_TagReader tst_DeviceResults tst_ReadWritePolling)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/${test}.cpp)
    panel_add_test(${test}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/${test}.cpp ${READWRITE_TEST_FAKES}
      LIBS PanelTestSupport PanelService KRPSDK
      TIMEOUT 60
      LABELS service readwrite)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/readwrite
      ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling)
  endif()
endforeach()
