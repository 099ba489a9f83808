# Start-up: command line, runtime.ini, logs, network retry, the catalogue of
# the runtime's own texts,
# the application object (the quit-signal handler is SignalQuitter of PanelShared).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DamagedProject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkRetry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeIni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeIniWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeLogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetIPAddressThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TcpTransServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VelApplication.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
