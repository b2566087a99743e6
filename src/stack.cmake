# The subsystems form a stack, written here once: from the base upwards, each subsystem uses
# only those below it. One entry is one level; subsystems side by side on a level are joined
# by commas, and neither of them uses the other (core and settings; the attributes, the master
# data file's codec and the records' contents; cli and window).
#
# src/CMakeLists.txt adds the subsystems' folders in this order, tarvik_links_only_downwards
# holds each library's links to it, the include check of tests/structure is given it, and a
# test there holds README.md's line to it.
set(TARVIK_STACK io "core,settings" "attributes,format,content" tree rebuild commands "cli,window")

# TARVIK_STACK_LEVEL_<subsystem>: the level of each subsystem, 0 at the base.
set(tarvik_level 0)
foreach(tarvik_entry IN LISTS TARVIK_STACK)
  string(REPLACE "," ";" tarvik_entry_subsystems "${tarvik_entry}")
  foreach(tarvik_subsystem IN LISTS tarvik_entry_subsystems)
    set(TARVIK_STACK_LEVEL_${tarvik_subsystem} ${tarvik_level})
  endforeach()
  math(EXPR tarvik_level "${tarvik_level} + 1")
endforeach()
