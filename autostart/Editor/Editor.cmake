# The settings panel: its frame, menu and log-in page, its boxes and password editors.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ActivityCounter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComboxMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigPanelDisks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadPasswordPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileFilterDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IpAddrDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineEditMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordLineEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SMessageDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlackLightPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuzzerPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreensaverPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecurityPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguagePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartScreenPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestorePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlashToolsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PLCSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AboutProtocolPage.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
list(APPEND PANEL_AUTOSTART_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageScroller.cpp)
# The disk and input-device watch and the import and export page.
include(${CMAKE_CURRENT_LIST_DIR}/watch/watch.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/download/download.cmake)
# The Ethernet page.
include(${CMAKE_CURRENT_LIST_DIR}/network/network.cmake)
# The date, time and time-zone page.
include(${CMAKE_CURRENT_LIST_DIR}/datetime/datetime.cmake)
# The IoT module's status page.
include(${CMAKE_CURRENT_LIST_DIR}/iot/iot.cmake)
