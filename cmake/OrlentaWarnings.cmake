# Warning flags shared by every Orlenta target.
function(orlenta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(ORLENTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Image analysis, the searches over it and the dynamical solvers run on megapixel recordings
# and large matrices: optimised in every build, sanitizers included, so that the suite's
# recorded sets and beam sets take seconds, not minutes.
function(orlenta_optimised target)
  target_compile_options(${target} PRIVATE -O2)
endfunction()
