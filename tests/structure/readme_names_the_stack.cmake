# Fails unless README.md names the subsystems' stack as src/stack.cmake orders it, in the form
# "io → core → … → cli and window" (line breaks in it count as spaces).
#   cmake -DSTACK_FILE=src/stack.cmake -DREADME=README.md -P readme_names_the_stack.cmake
include(${STACK_FILE})
set(levels)
foreach(entry IN LISTS TARVIK_STACK)
  string(REPLACE "," " and " entry "${entry}")
  list(APPEND levels "${entry}")
endforeach()
list(JOIN levels " → " expected)

file(READ ${README} readme)
string(REGEX REPLACE "[ \n]+" " " readme "${readme}")
string(FIND "${readme}" "${expected}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md does not name the stack as src/stack.cmake orders it: "
                      "\"${expected}\"")
endif()
message(STATUS "README.md names the stack: ${expected}")
