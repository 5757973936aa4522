# Asks make what its run target would start with this build tree as RUN_DIR, and fails unless
# that is an executable the build produced.
execute_process(
  COMMAND make -s -n -C ${SOURCE_DIR} run RUN_DIR=${BUILD_DIR}
  OUTPUT_VARIABLE commands
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make -n run failed (${status})")
endif()
string(STRIP "${commands}" commands)
string(REGEX REPLACE ".*\n" "" last "${commands}")
separate_arguments(words UNIX_COMMAND "${last}")
list(GET words 0 program)
if(NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
  message(FATAL_ERROR "make run starts '${program}', which the build did not produce")
endif()
message(STATUS "make run starts ${program}")
