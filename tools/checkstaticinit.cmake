# Checks that nothing is installed before main, over what the link
# produced: every function the program runs before main (its .init_array,
# the _GLOBAL__sub_I_ of each unit) is followed call by call, DEPTH calls
# deep, to a subscription to an event (zoxDelegate::Link), a hook or import
# table filled (Set...Hook, Set...Imports) or the preprocessor's file hooks
# (mcpp_set...): tools/checkstaticinit.awk reads the call graph. Whatever
# shape the source gave it (a constructor defined further down, a class of
# another unit, a lambda, a lazy singleton whose constructor subscribes),
# the static object reaches the installer in the binary. A library does this
# in its registration call, made from start-up (cmake/Zox.cmake); a static
# object's constructor only chains itself into a list (console variables,
# commands, class records, shaders, render resources).
# Prints one line per object, "file:line: its definition: the calls", the
# place taken from the debug information of the call site, and fails.
#
# cmake -DPROGRAM=<binary> -DOBJDUMP=<objdump> -DADDR2LINE=<addr2line>
#   [-DSOURCE_DIR=<folder the printed paths are relative to>] [-DDEPTH=5] -P checkstaticinit.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable PROGRAM OBJDUMP ADDR2LINE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "checkstaticinit.cmake needs -D${variable}=...")
  endif()
endforeach()
if(NOT DEFINED DEPTH)
  set(DEPTH 5)
endif()
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} does not exist")
endif()
find_program(AWK NAMES awk REQUIRED)
# The section's dump goes to a temporary folder, never beside the program:
# the program's folder is what "make run" hands the player, and a test
# lists it while this check may run.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(work "$ENV{TMPDIR}")
else()
  set(work "/tmp")
endif()
get_filename_component(program_name "${PROGRAM}" NAME)
string(RANDOM LENGTH 12 unique)
set(dump "${work}/${program_name}.${unique}.init_array.txt")
execute_process(COMMAND ${OBJDUMP} -s -j .init_array "${PROGRAM}" OUTPUT_FILE "${dump}" RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  # A program without the array still has its _GLOBAL__sub_I_ functions.
  file(WRITE "${dump}" "")
endif()
execute_process(COMMAND ${OBJDUMP} -d -C --no-show-raw-insn "${PROGRAM}"
  COMMAND ${AWK} -v DEPTH=${DEPTH} -f ${CMAKE_CURRENT_LIST_DIR}/checkstaticinit.awk "${dump}" -
  OUTPUT_VARIABLE found RESULT_VARIABLE results ERROR_VARIABLE errors)
file(REMOVE "${dump}")
foreach(result ${results})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "reading the calls of ${PROGRAM} failed:\n${errors}")
  endif()
endforeach()
string(REPLACE ";" "," found "${found}")
string(REGEX REPLACE "\n$" "" found "${found}")
if(found STREQUAL "")
  message("${program_name}: nothing is installed before main")
  return()
endif()
string(REPLACE "\n" ";" lines "${found}")
set(addresses)
foreach(line ${lines})
  string(REGEX REPLACE "\t.*" "" address "${line}")
  list(APPEND addresses 0x${address})
endforeach()
# Where each call site stands, innermost first, one "0x<address>" line
# before each: the last place is the start-up function's own, the one
# before it the definition that made the object.
execute_process(COMMAND ${ADDR2LINE} -a -i -e "${PROGRAM}" ${addresses} OUTPUT_VARIABLE places
  RESULT_VARIABLE result)
string(REPLACE ";" "," places "${places}")
string(REPLACE "\n" ";" places "${places}")
set(place_of)
set(previous "")
set(last "")
set(index -1)
foreach(place ${places} "0x")
  if(place MATCHES "^0x")
    if(index GREATER -1)
      if(previous STREQUAL "")
        set(previous "${last}")
      endif()
      list(APPEND place_of "${previous}")
    endif()
    math(EXPR index "${index} + 1")
    set(previous "")
    set(last "")
    continue()
  endif()
  set(previous "${last}")
  string(REGEX REPLACE " \\(discriminator [0-9]+\\)$" "" last "${place}")
endforeach()
set(reported)
set(objects 0)
list(LENGTH lines count)
math(EXPR last_index "${count} - 1")
foreach(index RANGE ${last_index})
  list(GET lines ${index} line)
  string(REGEX REPLACE "^[^\t]*\t" "" chain "${line}")
  set(place "?")
  list(LENGTH place_of known)
  if(index LESS known)
    list(GET place_of ${index} place)
  endif()
  if(place STREQUAL "" OR place MATCHES "^\\?")
    # No debug information: the calls alone say what ran.
    set(place "${program_name}")
    set(key "${chain}")
    set(text "")
  else()
    string(REGEX REPLACE ":([0-9]+)$" "" file "${place}")
    string(REGEX REPLACE "^.*:" "" number "${place}")
    set(key "${place}")
    set(text "")
    if(EXISTS "${file}" AND number GREATER 0)
      execute_process(COMMAND sed -n "${number}p" "${file}" OUTPUT_VARIABLE text)
      string(STRIP "${text}" text)
      if(NOT text STREQUAL "")
        set(text " (${text})")
      endif()
    endif()
    if(DEFINED SOURCE_DIR)
      get_filename_component(root "${SOURCE_DIR}" ABSOLUTE)
      file(RELATIVE_PATH relative "${root}" "${file}")
      if(NOT relative MATCHES "^\\.\\.")
        set(place "${relative}:${number}")
      endif()
    endif()
  endif()
  if(key IN_LIST reported)
    continue()
  endif()
  list(APPEND reported "${key}")
  math(EXPR objects "${objects} + 1")
  message("${place}${text}: ${chain}")
endforeach()
message(FATAL_ERROR "${objects} static objects install something before main: "
  "make it part of the library's registration call")
