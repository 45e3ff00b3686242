# ql470_warnings(target): the project's own code builds warning-free with gcc. The clang
# fuzz build warns but does not fail, since its warning set differs.
add_library(ql470_warnings INTERFACE)
target_compile_options(ql470_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(NOT QL470_FUZZ)
  target_compile_options(ql470_warnings INTERFACE -Werror)
endif()

function(ql470_target target)
  target_link_libraries(${target} PRIVATE ql470_warnings)
endfunction()
