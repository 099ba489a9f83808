# The recipe tables of runtime.db, data records, their cache and recipe CSV
# files (library PanelRecipeStore: no widgets, no tag service). Linked by the
# runtime, the project builder and the supervisor.
find_package(ZLIB REQUIRED)
add_library(PanelRecipeStore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RecipeCsvFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeCsvReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeDataRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeRecordCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeRecordReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeRecordStore.cpp
)
target_include_directories(PanelRecipeStore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(PanelRecipeStore PUBLIC PanelShared Qt5::Sql PRIVATE ZLIB::ZLIB)
panel_target(PanelRecipeStore)
panel_unity_build(PanelRecipeStore)
