# Fixtures of the tests that run widgets: closing modal boxes, comparing
# renders with reference pictures.
add_library(PanelTestWidgets STATIC ${CMAKE_CURRENT_LIST_DIR}/ModalAcceptor.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageCompare.cpp)
target_include_directories(PanelTestWidgets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(PanelTestWidgets PUBLIC Qt5::Widgets)
panel_target(PanelTestWidgets)
panel_test_code(PanelTestWidgets)
# A paint device that records the painter's calls (curve drawing checks).
target_sources(PanelTestWidgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PaintRecorder.cpp)
# Acts on the modal dialogs the code under test opens (file dialogs).
target_sources(PanelTestWidgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ModalDriver.cpp)
