add_library(updraft_warnings INTERFACE)
target_compile_options(updraft_warnings INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wno-unused-parameter)
if(EMSCRIPTEN)
  # The browser toolchain's clang offers coroutines only through its
  # experimental header and says so at every coroutine; the code is written
  # against the standard's names, which it takes as they are.
  target_compile_options(updraft_warnings INTERFACE -Wno-deprecated-experimental-coroutine)
endif()
