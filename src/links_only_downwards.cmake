# tarvik_links_only_downwards(<library>): links the whole of a subsystem's static library into
# a shared object of its own, with nothing but the libraries that it links itself and no
# symbol left undefined. A function that calls into a subsystem higher up the stack leaves a
# symbol undefined there, and the build fails on it.
#
# Left out under the sanitizers: their runtime comes with the executable, so a shared object
# leaves its symbols undefined.
set(tarvik_empty_source ${CMAKE_CURRENT_BINARY_DIR}/links_only_downwards.cpp)
file(WRITE ${tarvik_empty_source} "// The subsystem's library is linked in whole.\n")

function(tarvik_links_only_downwards library)
  if(TARVIK_FUZZ)
    return()
  endif()
  set(check ${library}_links_only_downwards)
  add_library(${check} SHARED ${tarvik_empty_source})
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>" tarvik_build_rules)
  target_link_options(${check} PRIVATE LINKER:--no-undefined)
  set_target_properties(${check} PROPERTIES LIBRARY_OUTPUT_DIRECTORY
                                            ${PROJECT_BINARY_DIR}/links_only_downwards)
endfunction()
