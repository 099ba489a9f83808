# The project's record files that the runtime reads and the project builder
# writes: ":/0.sr" (with the alarm classes, names and view settings), ":/key.dat",
# ":/textgraph.dat", ":/jobs.dat", the state lists of the lamps and buttons ("statusData") and the
# items' appearance tables ("appData"), and the check of the resource file "runtime.bin" before it
# is registered (library PanelProjectRecords).
add_library(PanelProjectRecords STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AlarmClassInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmConfigRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlarmViewConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoundedStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurveRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventConnectionRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeyRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IndicatorState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectSettingsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportTemplateReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportTemplateWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceFileValidator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagIdProperties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagMonitorRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextGraphTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranslationCatalogueValidator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendRecord.cpp
)
target_include_directories(PanelProjectRecords PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(PanelProjectRecords PUBLIC PanelService PanelShared Qt5::Gui)
panel_target(PanelProjectRecords)
panel_unity_build(PanelProjectRecords)
