# The main window: construction, project initialisation, the tag-value road,
# the event wiring, screen loading and switching, popups, the passes over a
# scene's items, the ticks and the event filter, screen-change animations, the language.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EventWiring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowAnimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowInit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowPasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowPopups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowRecipes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowRelays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowScreens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowSlots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowSupervisor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowSystemFunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowUsers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowRunningTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowTicks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSizeTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotAvailableNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowPrint.cpp
  # The recipe views' functions.
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowRecipeView.cpp)
# The trend-view functions.
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTrends.cpp)
# The connection and panel-setting functions.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowConnections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingField.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
# The remote-link functions (MQTT; the remote database, mail and capture come beside them).
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowRemoteLinks.cpp)
