# Printing: the USB laser printer's server and pages (laser/), the serial
# label and receipt printers (serial/) and the fingerprint reader
# (fingerprint/), each area with its fragment.
foreach(print_area laser serial fingerprint)
  include(${CMAKE_CURRENT_LIST_DIR}/${print_area}/${print_area}.cmake)
  list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/${print_area})
endforeach()
