# Project (and firmware) archives: version records, safe extraction, the
# checks, the swap install and the merge of the kept tables.
find_package(QuaZip-Qt5 REQUIRED)
find_package(OpenSSL REQUIRED)
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FirmwareSignature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeptTablesMerge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PendingProjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeZipExtractor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UploadArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionFileRecord.cpp)
# Firmware: staging, the tip logo and the hand-over to the update script.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FirmwareUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogoFile.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
list(APPEND PANEL_AUTOSTART_LIBS QuaZip::QuaZip OpenSSL::Crypto)
