# Fails when a source of a core folder includes a header of a layer above the core (the session,
# the figure, the windows): a header-only include links nothing, so only its text tells.
# Run at configure time with SOURCE_DIR set, or as a script: cmake -DSOURCE_DIR=... -P this file.
set(orlenta_core_folders base crystal physics structure indexing image pattern_indexing dynamical
                         tilt powder)
set(orlenta_above_core "session|figure|output|widgets|input|app")
foreach(folder IN LISTS orlenta_core_folders)
  file(GLOB sources ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} above REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${orlenta_above_core})/")
    if(above)
      list(GET above 0 first)
      message(FATAL_ERROR "${source} is in the core but includes a layer above it: ${first}")
    endif()
  endforeach()
endforeach()
