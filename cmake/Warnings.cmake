add_library(updraft_warnings INTERFACE)
target_compile_options(updraft_warnings INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wno-unused-parameter)
if(EMSCRIPTEN)
  # The browser toolchain's clang offers coroutines only through its
  # experimental header and says so at every coroutine; the code is written
  # against the standard's names, which it takes as they are.
  target_compile_options(updraft_warnings INTERFACE -Wno-deprecated-experimental-coroutine)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O2 reports a false overlap in the standard library's memcpy for
  # a literal joined to a std::string ("a" + std::to_string(i)); later
  # compilers no longer do.
  target_compile_options(updraft_warnings INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()
