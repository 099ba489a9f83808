# The polling threads and the connection objects, against fake devices.
set(POLLING_FAKES
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/FakePhysicalDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/FakeProtocolDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/EchoBlockDevice.cpp
)
foreach(test tst_CommDriver tst_CommConnection)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/${test}.cpp)
    panel_add_test(${test}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/${test}.cpp ${POLLING_FAKES}
      LIBS PanelTestSupport PanelService KRPSDK
      TIMEOUT 60
      LABELS service polling)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling)
  endif()
endforeach()
