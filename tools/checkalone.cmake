# Checks that each source of a library compiles on its own: a unity build
# compiles a library's sources in batches, and a source that uses what only a
# neighbour of its batch included compiles there and nowhere else (a build
# without batches, another batch size, a tool reading one file). Each source
# is compiled with -fsyntax-only by the library's own command from the
# build's compile_commands.json (its flags, include folders and definitions),
# in place of the batch it sits in. Prints the compiler's errors of each
# source that fails, then one line "<file>: does not compile on its own"
# for each (its path under SOURCE_DIR), and fails.
#
# cmake -DCOMMANDS=<build>/compile_commands.json -DTARGET=<library>
#   -DSOURCE_DIR=<src> -DDIRS=<folder>[,<folder>...] -P checkalone.cmake
#
# DIRS are folders under SOURCE_DIR whose .cpp files the library compiles.
cmake_minimum_required(VERSION 3.25)
foreach(variable COMMANDS TARGET SOURCE_DIR DIRS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "checkalone.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
set(command "")
set(directory "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON entry GET "${commands}" ${index} command)
    if(entry MATCHES "CMakeFiles/${TARGET}\\.dir/")
      set(command "${entry}")
      string(JSON directory GET "${commands}" ${index} directory)
      break()
    endif()
  endforeach()
endif()
if(command STREQUAL "")
  message("${TARGET}: no command of ${COMMANDS} compiles its sources")
  message(FATAL_ERROR "Nothing to check ${TARGET}'s sources by")
endif()

# The library's command without its output, its input and its dependency
# file: what stays is the compiler, its flags and its include folders.
separate_arguments(words UNIX_COMMAND "${command}")
set(compile)
set(skip_next FALSE)
foreach(word IN LISTS words)
  if(skip_next)
    set(skip_next FALSE)
  elseif(word STREQUAL "-o" OR word STREQUAL "-c" OR word STREQUAL "-MT" OR word STREQUAL "-MF")
    set(skip_next TRUE)
  elseif(NOT word STREQUAL "-MD")
    list(APPEND compile "${word}")
  endif()
endforeach()

string(REPLACE "," ";" dirs "${DIRS}")
set(sources)
foreach(dir IN LISTS dirs)
  file(GLOB found "${SOURCE_DIR}/${dir}/*.cpp")
  list(APPEND sources ${found})
endforeach()
if(NOT sources)
  message(FATAL_ERROR "No source of ${TARGET} under ${SOURCE_DIR} (${DIRS})")
endif()
list(SORT sources)

set(failed)
foreach(source IN LISTS sources)
  execute_process(COMMAND ${compile} -fsyntax-only "${source}" WORKING_DIRECTORY "${directory}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    list(APPEND failed "${name}")
    message("${output}")
  endif()
endforeach()
list(LENGTH sources total)
if(failed)
  foreach(name IN LISTS failed)
    message("${name}: does not compile on its own")
  endforeach()
  list(LENGTH failed failures)
  message(FATAL_ERROR "${failures} of ${total} sources of ${TARGET} do not compile on their own: "
    "each must include what it uses")
endif()
message(STATUS "${total} sources of ${TARGET} compile on their own")
