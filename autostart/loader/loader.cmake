# The runtime loader, the pull thread, the restart request, the loader dialog.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DlgLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HMILoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRuntimeThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeRestart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeWatchState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupervisorEvents.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
