# Push buttons and switches of the screens, and the small buttons and
# direction keys of composite items (their pictures in runtime/images).
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicSwitch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moveElement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moveKeypad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PushButtonItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextSwitch.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
