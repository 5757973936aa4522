# The order of the layers: configuration fails if a library links one above it, or Qt where it
# must not, directly or through a dependency.

# Every target and library that `target` links, directly or through a dependency, into `out`.
function(orlenta_linked_closure target out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(TARGET ${current})
      get_target_property(libs ${current} LINK_LIBRARIES)
      if(libs)
        list(APPEND pending ${libs})
      endif()
      get_target_property(ilibs ${current} INTERFACE_LINK_LIBRARIES)
      if(ilibs)
        list(APPEND pending ${ilibs})
      endif()
    endif()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails when `target` links anything whose name matches the regular expression `forbidden`.
function(orlenta_require_not_linking target forbidden why)
  orlenta_linked_closure(${target} linked)
  foreach(lib IN LISTS linked)
    if(lib MATCHES "${forbidden}")
      message(FATAL_ERROR "${target} must not link ${lib}: ${why}")
    endif()
  endforeach()
endfunction()

# The core and the session: plain C++ without any GUI toolkit.
function(orlenta_require_qt_free target)
  orlenta_require_not_linking(${target} "^Qt[0-9]*::" "the layers below the figure are Qt-free")
endfunction()

# The core: nothing of the session above it.
function(orlenta_require_below_session target)
  orlenta_require_not_linking(${target} "^orlenta_session$" "the core computes from requests")
endfunction()

# The figure and the tools: Qt Gui, never Qt Widgets.
function(orlenta_require_no_widgets target)
  orlenta_require_not_linking(${target} "^(Qt[0-9]*::Widgets|orlenta_(widgets|output|input|app))$"
                              "it paints without widgets")
endfunction()
