# Fails when a header does not open with a comment line saying what it holds.
# Run as a script: cmake -DSOURCE_DIR=... -P this file.
file(GLOB_RECURSE headers ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tests/*.h
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/python/*.h)
set(missing "")
foreach(header IN LISTS headers)
  file(STRINGS ${header} first LIMIT_COUNT 1)
  if(NOT first MATCHES "^// [^ ]")
    list(APPEND missing ${header})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " listed)
  message(FATAL_ERROR "headers that do not open with a line saying what they hold:\n  ${listed}")
endif()
