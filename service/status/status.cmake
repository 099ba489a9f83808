# The status thread with the system registers and the supervisor's shared-memory
# record.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeStatusMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusServiceLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardStatusSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemRegisterWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdleTimeCounter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IotStatusRegisters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkStatusRegisters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemRegisterPublisher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HMIServiceStatusLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IotConnectionReport.cpp
)
