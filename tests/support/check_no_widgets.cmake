# Fails when the program PROGRAM names Qt Widgets among the libraries it needs at run time.
execute_process(
  COMMAND readelf -d ${PROGRAM}
  OUTPUT_VARIABLE dynamic
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed (${status})")
endif()
if(dynamic MATCHES "libQt6Widgets")
  message(FATAL_ERROR "${PROGRAM} needs Qt Widgets")
endif()
if(NOT dynamic MATCHES "libQt6Gui")
  message(FATAL_ERROR "${PROGRAM} shows no Qt libraries: is this the program?")
endif()
message(STATUS "${PROGRAM} needs no Qt Widgets")
