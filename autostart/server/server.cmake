# The update server's restart handling and its process-wide flags.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InstalledProjectSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PRO_HMIServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PRO_HMIServerLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerDownCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransferPasswords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateServerState.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
