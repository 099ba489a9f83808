# Read and write paths of the tag-value service.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TagServiceHooks.h
  ${CMAKE_CURRENT_LIST_DIR}/PreReadList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagUpdateQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionStatusPublisher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceResultHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternalTagRegisters.cpp
)
