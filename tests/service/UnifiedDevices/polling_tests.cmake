# The polling threads and the connection objects, against fake devices.
set(POLLING_FAKES
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/FakePhysicalDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/FakeProtocolDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/EchoBlockDevice.cpp
)
foreach(test tst_CommDriver tst_CommConnection)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/${test}.cpp)
    panel_add_test(${test}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/${test}.cpp ${POLLING_FAKES}
      LIBS PanelTestSupport PanelService KRPSDK
      TIMEOUT 60
      LABELS service polling)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices)
  endif()
endforeach()
