# The IoT module's setting items: the 4G card's APN settings, the Wi-Fi
# settings and their network-name box, and how a settings frame went.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IotSettingsSender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetIotCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetWiFi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WiFiNameComboBox.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
