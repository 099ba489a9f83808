# Screen items: the bases, the items, the factory; the periodic tick, the pie
# manager and the release hooks of the button and input bases.
foreach(part base animation shapes text pictures gauges lamps input lists scales buttons timer datetime alarms users views factory)
  include(${CMAKE_CURRENT_LIST_DIR}/${part}/${part}.cmake)
endforeach()
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PieManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClockThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimerThread.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
# Display items of several tags, motion and codes.
foreach(part charts codes)
  include(${CMAKE_CURRENT_LIST_DIR}/${part}/${part}.cmake)
endforeach()

# XY and dynamic curves.
include(${CMAKE_CURRENT_LIST_DIR}/curves/curves.cmake)

# The search dialog of the document and program views.
include(${CMAKE_CURRENT_LIST_DIR}/find/find.cmake)

# The G-code view, its editor and the program download.
include(${CMAKE_CURRENT_LIST_DIR}/gcode/gcode.cmake)

# The flow-diagram editor.
include(${CMAKE_CURRENT_LIST_DIR}/flow/flow.cmake)

# The script canvas.
include(${CMAKE_CURRENT_LIST_DIR}/canvas/canvas.cmake)

# The IoT module's setting items.
include(${CMAKE_CURRENT_LIST_DIR}/iot/iot.cmake)

# The trend view, its chart and value table.
include(${CMAKE_CURRENT_LIST_DIR}/trends/trends.cmake)
# The recipe view and its pieces.
include(${CMAKE_CURRENT_LIST_DIR}/recipes/recipes.cmake)
