# libFuzzer targets (clang only), built with -DQL470_FUZZ=ON in a build of their own:
# every target gets AddressSanitizer, UndefinedBehaviorSanitizer and fuzzer coverage.
if(NOT QL470_FUZZ)
  function(ql470_add_fuzzer)
  endfunction()
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QL470_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# ql470_add_fuzzer(name SOURCES a.cpp ... LIBS lib ...): a libFuzzer program; scripts/fuzz.sh
# runs every program registered here for a bounded time.
set_property(GLOBAL PROPERTY QL470_FUZZERS "")
function(ql470_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  ql470_target(${name})
  set_property(GLOBAL APPEND PROPERTY QL470_FUZZERS ${name})
endfunction()
