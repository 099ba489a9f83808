# Recipes: the store library, the recipe manager and its dialogs.
include(${CMAKE_CURRENT_LIST_DIR}/store/store.cmake)
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RecipeLimitTag.h
  ${CMAKE_CURRENT_LIST_DIR}/RecipeManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/ConfirmDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/InputDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/RecipeDialogFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/RenameDialog.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/dialogs)
