# tarvik_links_only_downwards(<library>), called in the subsystem's folder (or one below it): fails the
# configuration when the library links the library of a subsystem that is not below its own
# in the stack (TARVIK_STACK, stack.cmake). Then it links the whole of the static library into
# a shared object of its own, with nothing but the libraries that it links itself and no
# symbol left undefined: a function that calls into a subsystem higher up the stack leaves a
# symbol undefined there, and the build fails on it.
#
# The shared object is left out under the sanitizers: their runtime comes with the executable,
# so a shared object leaves its symbols undefined.
set(tarvik_empty_source ${CMAKE_CURRENT_BINARY_DIR}/links_only_downwards.cpp)
file(WRITE ${tarvik_empty_source} "// The subsystem's library is linked in whole.\n")

function(tarvik_links_only_downwards library)
  # The subsystem is the folder of src/ the library lies in (window/qt belongs to window).
  file(RELATIVE_PATH folder_in_src ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" subsystem "${folder_in_src}")
  if(NOT DEFINED TARVIK_STACK_LEVEL_${subsystem})
    message(FATAL_ERROR "${subsystem}/ is not in the stack (TARVIK_STACK, src/stack.cmake)")
  endif()
  set(level ${TARVIK_STACK_LEVEL_${subsystem}})
  get_target_property(links ${library} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^tarvik_" "" linked "${link}")
    if(DEFINED TARVIK_STACK_LEVEL_${linked} AND NOT TARVIK_STACK_LEVEL_${linked} LESS level)
      message(FATAL_ERROR "${library} links ${link}, which is not below ${subsystem}/ in the "
                          "stack (TARVIK_STACK, src/stack.cmake)")
    endif()
  endforeach()
  if(TARVIK_FUZZ)
    return()
  endif()
  set(check ${library}_links_only_downwards)
  add_library(${check} SHARED ${tarvik_empty_source})
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>"
                                         tarvik_build_rules)
  target_link_options(${check} PRIVATE LINKER:--no-undefined)
  set_target_properties(${check} PROPERTIES LIBRARY_OUTPUT_DIRECTORY
                                            ${PROJECT_BINARY_DIR}/links_only_downwards)
endfunction()
