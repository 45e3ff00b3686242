# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build.
if(NOT QL470_SANITIZE)
  return()
endif()
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
