# The search dialog of the document and program views.
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FindDialog.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
