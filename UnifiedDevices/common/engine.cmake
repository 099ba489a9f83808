# Tag node, commands and containers, protocol-device base and block-frame engine.
list(APPEND KRPSDK_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/TagNode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CloneTagNodeSingleton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AbstractCmd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ZLinkCmd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CMDContainer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CommunicationDevice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BlockFrameDevice.cpp
)
