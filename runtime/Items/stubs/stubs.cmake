# Item classes not built yet: each stands on its base with its type id and
# draws nothing. Building one replaces its header here by the real class.
list(APPEND PANEL_RUNTIME_SOURCES
)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
