# The third-party libraries of the browser build (emscripten), under the same
# target names the native build gets from Debian's packages, so no engine or
# game CMake file needs to know which build it is in:
#   - Bullet and SDL2 are built for WebAssembly from Debian's own sources by
#     scripts/web-libs, once, into a cache outside the work tree;
#   - glm, nlohmann/json, fmt (header-only), stb and tinygltf are Debian's
#     headers, staged into a folder of their own so the compiler never sees
#     the rest of the host's /usr/include;
#   - OpenGL ES 3 is WebGL 2, and SDL's own browser port is not used.
set(UPDRAFT_WEB_PREFIX "" CACHE PATH "Bullet and SDL2 built for WebAssembly (scripts/web-libs)")
if(NOT UPDRAFT_WEB_PREFIX OR NOT EXISTS "${UPDRAFT_WEB_PREFIX}/.complete")
  execute_process(
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-libs"
    OUTPUT_VARIABLE _prefix OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0 OR NOT EXISTS "${_prefix}/.complete")
    message(FATAL_ERROR "scripts/web-libs could not build Bullet and SDL2 for the browser")
  endif()
  set(UPDRAFT_WEB_PREFIX "${_prefix}" CACHE PATH "Bullet and SDL2 built for WebAssembly (scripts/web-libs)" FORCE)
endif()
message(STATUS "Browser libraries: ${UPDRAFT_WEB_PREFIX}")

set(_stage "${CMAKE_BINARY_DIR}/third-party-headers")
file(MAKE_DIRECTORY "${_stage}")
foreach(_h nlohmann glm fmt stb tiny_gltf.h)
  if(NOT EXISTS "/usr/include/${_h}")
    message(FATAL_ERROR "/usr/include/${_h} is missing (scripts/setup installs it)")
  endif()
  file(CREATE_LINK "/usr/include/${_h}" "${_stage}/${_h}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_stage}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${_stage}")
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE "${_stage}")
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
# One thread: the page's main thread runs the whole game.
add_library(Threads::Threads INTERFACE IMPORTED)
set(STB_INCLUDE_DIR "${_stage}/stb")
set(TINYGLTF_INCLUDE_DIR "${_stage}")

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${UPDRAFT_WEB_PREFIX}/include/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE
  "${UPDRAFT_WEB_PREFIX}/lib/libBulletDynamics.a"
  "${UPDRAFT_WEB_PREFIX}/lib/libBulletCollision.a" "${UPDRAFT_WEB_PREFIX}/lib/libLinearMath.a")

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE "${UPDRAFT_WEB_PREFIX}/include")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${UPDRAFT_WEB_PREFIX}/lib/libSDL2.a")
# SDL's browser code calls two of emscripten's JavaScript helpers by name; the
# list goes through a file, as no shell quoting keeps its dollar signs whole.
file(WRITE "${CMAKE_BINARY_DIR}/sdl-library-funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(PkgConfig::SDL2 INTERFACE
  "-sUSE_SDL=0"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl-library-funcs.json")

add_library(PkgConfig::GLESV2 INTERFACE IMPORTED)
target_link_options(PkgConfig::GLESV2 INTERFACE "-sMIN_WEBGL_VERSION=2" "-sMAX_WEBGL_VERSION=2")
add_library(PkgConfig::EGL INTERFACE IMPORTED)

# Standard headers the browser's C++ library lacks under their standard
# names (cmake/web-include).
include_directories(SYSTEM "${CMAKE_CURRENT_LIST_DIR}/web-include")
# The compiler knows warnings by other names.
add_compile_options(-Wno-unknown-warning-option)

# Exceptions are caught in a few places (a damaged JSON file is reported with
# its position, not fatal), so they stay on, as the browser's own.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
