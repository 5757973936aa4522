# Fails when a source of a core folder, or of its tests, includes a header of a layer above the
# core (the session, the figure, the windows), or when a source of the shared widget kit includes a header of any
# folder but base: a header-only include links nothing, so only its text tells.
# Run at configure time with SOURCE_DIR set, or as a script: cmake -DSOURCE_DIR=... -P this file.
set(orlenta_core_folders base crystal physics structure indexing image pattern_indexing dynamical
                         tilt powder)
set(orlenta_above_core "session|figure|output|widgets|input|app")

# The first include of `source` that matches the folders in `pattern`, empty when there is none.
function(orlenta_first_include source pattern result)
  file(STRINGS ${source} found REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${pattern})/")
  set(first "")
  if(found)
    list(GET found 0 first)
  endif()
  set(${result} "${first}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS orlenta_core_folders)
  file(GLOB sources ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp
       ${SOURCE_DIR}/tests/${folder}/*.h ${SOURCE_DIR}/tests/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    orlenta_first_include(${source} "${orlenta_above_core}" first)
    if(first)
      message(FATAL_ERROR "${source} is in the core but includes a layer above it: ${first}")
    endif()
  endforeach()
endforeach()

# The widget kit links base and Qt Widgets alone; the windows above it bring the rest.
set(orlenta_beside_widgets ${orlenta_core_folders})
list(REMOVE_ITEM orlenta_beside_widgets base)
string(REPLACE ";" "|" orlenta_beside_widgets "${orlenta_beside_widgets}")
string(REPLACE "|widgets|" "|" orlenta_widget_layers "|${orlenta_above_core}|")
string(REGEX REPLACE "^\\||\\|$" "" orlenta_widget_layers "${orlenta_widget_layers}")
file(GLOB widget_sources ${SOURCE_DIR}/src/widgets/*.h ${SOURCE_DIR}/src/widgets/*.cpp)
foreach(source IN LISTS widget_sources)
  orlenta_first_include(${source} "${orlenta_beside_widgets}|${orlenta_widget_layers}" first)
  if(first)
    message(FATAL_ERROR "${source} is in the widget kit but includes more than base: ${first}")
  endif()
endforeach()
