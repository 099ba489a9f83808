# Item classes not built yet: each stands on its base with its type id and
# draws nothing. Building one replaces its header here by the real class.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmQueryView.h
  ${CMAKE_CURRENT_LIST_DIR}/BarCode.h
  ${CMAKE_CURRENT_LIST_DIR}/CanvasItem.h
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeField.h
  ${CMAKE_CURRENT_LIST_DIR}/DynCurve.h
  ${CMAKE_CURRENT_LIST_DIR}/EmbedScreenView.h
  ${CMAKE_CURRENT_LIST_DIR}/FileBrowserView.h
  ${CMAKE_CURRENT_LIST_DIR}/FlowBlock.h
  ${CMAKE_CURRENT_LIST_DIR}/FlowView.h
  ${CMAKE_CURRENT_LIST_DIR}/GcodeView.h
  ${CMAKE_CURRENT_LIST_DIR}/GifDisplayItem.h
  ${CMAKE_CURRENT_LIST_DIR}/GraphicIOField.h
  ${CMAKE_CURRENT_LIST_DIR}/HtmlView.h
  ${CMAKE_CURRENT_LIST_DIR}/Knob.h
  ${CMAKE_CURRENT_LIST_DIR}/LedLightItem.h
  ${CMAKE_CURRENT_LIST_DIR}/PieChart.h
  ${CMAKE_CURRENT_LIST_DIR}/ProgressBarItem.h
  ${CMAKE_CURRENT_LIST_DIR}/QRCodeItem.h
  ${CMAKE_CURRENT_LIST_DIR}/RecipeView.h
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDBView.h
  ${CMAKE_CURRENT_LIST_DIR}/ReportView.h
  ${CMAKE_CURRENT_LIST_DIR}/RoundProgressBarItem.h
  ${CMAKE_CURRENT_LIST_DIR}/SetIotCard.h
  ${CMAKE_CURRENT_LIST_DIR}/SetWiFi.h
  ${CMAKE_CURRENT_LIST_DIR}/SimpleGraphicsView.h
  ${CMAKE_CURRENT_LIST_DIR}/StringIOField.h
  ${CMAKE_CURRENT_LIST_DIR}/SymbolicIOField.h
  ${CMAKE_CURRENT_LIST_DIR}/TagMonitorView.h
  ${CMAKE_CURRENT_LIST_DIR}/TrendView.h
  ${CMAKE_CURRENT_LIST_DIR}/XYCurve.h)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
