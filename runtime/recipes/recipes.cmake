# Recipes and data export (stand-ins).
include(${CMAKE_CURRENT_LIST_DIR}/store/store.cmake)
list(APPEND PANEL_RUNTIME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecipeManager.h)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
