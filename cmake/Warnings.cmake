# ql470_warnings(target): the project's own code builds warning-free with gcc. Warnings are
# errors only with QL470_WERROR (on in CI and scripts/test.sh), so a user's or a packager's
# build with another compiler or optimisation level does not fail on a new warning. The
# clang fuzz build never makes them errors, since its warning set differs.
add_library(ql470_warnings INTERFACE)
target_compile_options(ql470_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QL470_WERROR AND NOT QL470_FUZZ)
  target_compile_options(ql470_warnings INTERFACE -Werror)
endif()

function(ql470_target target)
  target_link_libraries(${target} PRIVATE ql470_warnings)
endfunction()
