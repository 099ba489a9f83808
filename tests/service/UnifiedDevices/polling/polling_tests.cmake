# The polling threads and the connection objects, against fake devices.
foreach(test tst_CommDriver tst_CommConnection)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/${test}.cpp)
    panel_add_test(${test}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UnifiedDevices/polling/${test}.cpp
      LIBS ServicePollingFakes GROUP service_polling_tests
      TIMEOUT 60
      LABELS service polling)
  endif()
endforeach()
