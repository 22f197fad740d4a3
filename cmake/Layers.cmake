# One-way module boundaries. A module is a folder that builds as its own
# library; it names the modules it builds on, and a build check fails when a
# file of it includes a module it does not build on (directly or through the
# modules it names). The check runs before the module's library compiles.
#
#   updraft_layer(PREFIX game MODULE level BUILDS_ON records)
#   updraft_layer_reach(PREFIX game MODULE level HEADER camera/CameraDirt.h)
#
# A reach is one header a module may include across the layers, where a rule
# of the game itself reaches across; DESIGN.md says why for each.

set(UPDRAFT_CHECK_INCLUDES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake")

# The folders `module` may include: its own, those of what it names and,
# through them, of what those build on.
function(updraft_layer_closure prefix module out)
  set(seen "")
  set(folders "")
  set(todo ${module})
  while(todo)
    list(POP_FRONT todo m)
    if(NOT m IN_LIST seen)
      list(APPEND seen ${m})
      get_property(deps GLOBAL PROPERTY UPDRAFT_LAYER_${prefix}_${m})
      get_property(own GLOBAL PROPERTY UPDRAFT_LAYER_FOLDERS_${prefix}_${m})
      list(APPEND folders ${own})
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Declares a module of ${prefix}/ (engine or game), the folders it is built
# from besides its own (ALSO) and what it builds on. The modules it names
# must be declared first, so the table reads lowest first.
function(updraft_layer)
  cmake_parse_arguments(L "" "PREFIX;MODULE" "BUILDS_ON;ALSO" ${ARGN})
  get_property(declared GLOBAL PROPERTY UPDRAFT_LAYERS_${L_PREFIX})
  foreach(dep ${L_BUILDS_ON})
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "${L_PREFIX}/${L_MODULE} builds on ${dep}, which is not declared above it in the table")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY UPDRAFT_LAYER_${L_PREFIX}_${L_MODULE} ${L_BUILDS_ON})
  set_property(GLOBAL PROPERTY UPDRAFT_LAYER_FOLDERS_${L_PREFIX}_${L_MODULE} ${L_MODULE} ${L_ALSO})
  set_property(GLOBAL APPEND PROPERTY UPDRAFT_LAYERS_${L_PREFIX} ${L_MODULE})
endfunction()

function(updraft_layer_reach)
  cmake_parse_arguments(L "" "PREFIX;MODULE;HEADER" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY UPDRAFT_REACH_${L_PREFIX}_${L_MODULE} "${L_PREFIX}/${L_HEADER}")
endfunction()

# A target that checks the includes of every source of the module's folders
# against what it builds on; FORBIDDEN lists include prefixes no file there
# may use at all (the engine never includes the game).
function(updraft_layer_check target prefix module)
  cmake_parse_arguments(C "" "" "FORBIDDEN" ${ARGN})
  updraft_layer_closure(${prefix} ${module} allowed)
  get_property(reach GLOBAL PROPERTY UPDRAFT_REACH_${prefix}_${module})
  get_property(own GLOBAL PROPERTY UPDRAFT_LAYER_FOLDERS_${prefix}_${module})
  set(dirs "")
  set(files "")
  foreach(folder ${own})
    set(dir "${CMAKE_SOURCE_DIR}/${prefix}/${folder}")
    list(APPEND dirs "${dir}")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  string(REPLACE ";" "," dirs_arg "${dirs}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
  string(REPLACE ";" "," allowed_arg "${allowed}")
  string(REPLACE ";" "," reach_arg "${reach}")
  string(REPLACE ";" "," forbidden_arg "${C_FORBIDDEN}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPREFIX=${prefix} -DMODULE=${module} "-DDIRS=${dirs_arg}"
            "-DALLOWED=${allowed_arg}" "-DREACH=${reach_arg}" "-DFORBIDDEN=${forbidden_arg}"
            -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp} -P ${UPDRAFT_CHECK_INCLUDES_SCRIPT}
    DEPENDS ${files} ${UPDRAFT_CHECK_INCLUDES_SCRIPT}
    COMMENT "Checking the includes of ${prefix}/${module}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()
