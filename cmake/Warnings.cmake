# ql470_warnings(target): the project's own code builds warning-free.
add_library(ql470_warnings INTERFACE)
target_compile_options(ql470_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

function(ql470_target target)
  target_link_libraries(${target} PRIVATE ql470_warnings)
endfunction()
