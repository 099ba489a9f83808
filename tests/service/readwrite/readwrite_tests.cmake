# The read and write paths of the tag-value service, against a recording
# service, real register memory and real connection objects over fake devices.
foreach(test tst_TagWriter tst_TagReader tst_DeviceResults tst_ReadWritePolling)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/${test}.cpp)
    panel_add_test(${test}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/readwrite/${test}.cpp
      LIBS ServiceReadWriteFakes GROUP service_readwrite_tests
      TIMEOUT 60
      LABELS service readwrite)
  endif()
endforeach()
