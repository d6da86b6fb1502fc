# Checks that a program links every unit of its libraries that has a static
# constructor (a console variable, a command, a class record, a heap): the
# libraries are ordinary archives, so a unit that nothing references is
# left out, and what its constructors would have registered is missing
# from the program without a word. Prints one line per such unit and fails.
#
# cmake -DMAP=<link map> -DNM=<nm> -DLIBRARIES=<archive>[;<archive>...] -P checkinit.cmake
#
# The link map is the linker's (-Wl,-Map): it names each archive member it
# took as "<archive>(<member>)".
cmake_minimum_required(VERSION 3.25)
foreach(variable MAP NM LIBRARIES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "checkinit.cmake needs -D${variable}=...")
  endif()
endforeach()
file(READ "${MAP}" map)
set(missing 0)
set(checked 0)
foreach(archive ${LIBRARIES})
  execute_process(COMMAND ${NM} -A --defined-only "${archive}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result
    ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${archive}")
  endif()
  # "<archive>:<member>: ... _GLOBAL__sub_I_..." for a unit with constructors.
  string(REGEX MATCHALL "[^\n]*:[^:\n]+:[^\n]*_GLOBAL__sub_I_[^\n]*" lines "${symbols}")
  set(members)
  foreach(line ${lines})
    string(REGEX REPLACE "^.*:([^:]+):[^:]*$" "\\1" member "${line}")
    list(APPEND members ${member})
  endforeach()
  list(REMOVE_DUPLICATES members)
  get_filename_component(name "${archive}" NAME)
  foreach(member ${members})
    math(EXPR checked "${checked} + 1")
    string(FIND "${map}" "${name}(${member})" at)
    if(at EQUAL -1)
      message("${name}(${member}): has static constructors but the program does not link it")
      math(EXPR missing "${missing} + 1")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no unit with static constructors found: the check reads nothing")
endif()
if(missing GREATER 0)
  message(FATAL_ERROR "${missing} of ${checked} units with static constructors are left out of the program")
endif()
message("${checked} units with static constructors, every one linked")
