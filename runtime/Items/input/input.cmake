# Input fields: the text field base, the numeric field with its number
# texts and seven-segment glyphs, and the shared entry validators.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EntryValidators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineEditItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberIOField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SevenSegmentGlyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringIOField.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
