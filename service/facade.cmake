# The tag-value service facade: HMIService, PanelRuntimeService, HMICustomService.
list(APPEND PANEL_SERVICE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/ServiceErrorTexts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/HMIServiceValueSource.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ServiceConnections.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PanelServiceHooks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/HMIService.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PanelRuntimeService.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/HMICustomService.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PowerDownLink.cpp
)
list(APPEND PANEL_SERVICE_LIBS Qt5::Sql)
