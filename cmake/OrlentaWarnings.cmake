# Warning flags shared by every Orlenta target.
function(orlenta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(ORLENTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
