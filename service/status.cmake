# The status thread with the system registers, the supervisor's shared-memory
# record, and the retained-data file.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/RetainedDataFile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RuntimeStatusMemory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StatusServiceLink.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BoardStatusSource.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SystemRegisterWriter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IdleTimeCounter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IotStatusRegisters.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NetworkStatusRegisters.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SystemRegisterPublisher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StatusThread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/HMIServiceStatusLink.cpp
)
