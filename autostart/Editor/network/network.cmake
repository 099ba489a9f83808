# The Ethernet pages of the settings panel (one port, or the two of type 114)
# and the Wi-Fi page with its log-in dialog.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DualNetWokPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetWokPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortAddressPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WifiLoginDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WifiSetting.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
