# PLC programs and firmware to and from the controllers: the network
# transfers (G5M, BRISK), the BX300 user-file service, the older series'
# program files, frame drivers and download engine, and their dialogs.
list(APPEND PANEL_AUTOSTART_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BriskFileTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bx300DownLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DlgLoaderProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/G5MFileTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PLCUpgradeDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcBarPace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcLocalFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcTransferFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcTransferLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcTransferWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlcWaits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/FileTransferConfigDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/MyMessageDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/PlcFileUploadDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/TransferLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UserMessageDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UserSelectPopup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial/DownEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial/FileMapV10.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial/G3MPLCDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial/PLCDriver.cpp)
list(APPEND PANEL_AUTOSTART_INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/dialogs
  ${CMAKE_CURRENT_LIST_DIR}/serial)
