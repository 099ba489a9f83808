# List fields: the text-list and picture-list fields on their shared base,
# and the drop-down list all text-list fields share.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AbstractIOField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComboBoxListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicIOField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SymbolicIOField.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
