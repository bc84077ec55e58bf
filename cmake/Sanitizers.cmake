# The sanitizer build (scripts/test --sanitize): every library, program and test is built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and any report ends the process with an error.
# Under clang the libraries also carry the coverage the fuzzers in tests/fuzz steer by.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
  set(PALLIMAR_FUZZ ON)
  # clang 16 implements the constrained special members libstdc++'s <expected> is written with, but
  # still announces the older concepts level, so the header would hide std::expected from it. Newer
  # clangs (19 on Debian 13) announce it themselves.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#if __cpp_concepts < 202002L\n#error\n#endif\nint main() {}"
                            PALLIMAR_CXX_ANNOUNCES_CONCEPTS)
  if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16 AND NOT PALLIMAR_CXX_ANNOUNCES_CONCEPTS)
    add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
  endif()
endif()
