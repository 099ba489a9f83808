# The recipe view: the view and its commands, its data-record list, selector
# and list dialog, its entry table with model, delegate and editor.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CustomComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomStringListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataRecordName.h
  ${CMAKE_CURRENT_LIST_DIR}/DataRecordNameComboBoxModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryLineEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryTableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeViewCommands.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
