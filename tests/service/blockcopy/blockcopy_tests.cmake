# Tag block copies and byte reordering, against the recording service, real
# register memory and a connection interface over one device area.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/blockcopy/tst_TagBlockCopier.cpp)
  panel_add_test(tst_TagBlockCopier
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/blockcopy/tst_TagBlockCopier.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/blockcopy/DeviceAreaComm.cpp
    LIBS ServiceReadWriteFakes GROUP service_readwrite_tests
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/blockcopy
    TIMEOUT 60
    LABELS service blockcopy)
endif()
