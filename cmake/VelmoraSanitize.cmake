# VELMORA_SANITIZE=ON: gcc's AddressSanitizer and UndefinedBehaviorSanitizer over every
# target, for scripts/test-sanitized.sh. Undefined behaviour aborts the test instead of
# printing a line nobody reads. -O1 keeps the suite quick and the stacks readable;
# -g1 (line tables only) is all a sanitizer report needs and keeps the build small.
option(VELMORA_SANITIZE "Build everything with ASan and UBSan" OFF)
if(VELMORA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(WARNING "VELMORA_SANITIZE is meant for gcc; clang 14 cannot build the report library in C++20 here")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
