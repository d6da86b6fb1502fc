# Checks that no slot is filled before main by a plain store, which the
# program's call graph (tools/checkstaticinit.cmake) does not show: no
# source under src/ has a namespace-scope object whose initialiser runs
# code to fill a slot, in any of the three shapes such fillers took:
#   [[maybe_unused]] bool s_x = (slot = &f, true);    a comma expression
#   const bool X = [] { ... }();                      a lambda run at once
#   struct x_t { x_t() { ... } } s_x;                 a constructor
# (also `bool x = Call(...)`). A library fills its slots in its registration
# call, made from start-up (cmake/Zox.cmake); static objects may only chain
# themselves into a list through their own type's constructor (console
# variables, commands, class records), which this does not look for.
# Prints one line per offence, "file: first line", and fails.
#
# cmake -DSOURCE_DIR=<src> -P checkstaticslots.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "checkstaticslots.cmake needs -DSOURCE_DIR=...")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
get_filename_component(folder "${SOURCE_DIR}" NAME)
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
# The text is matched with its semicolons taken out (a match is a list item).
# A bool made by running something: a comma expression, a lambda or a call.
set(pattern_bool
  "\n(\\[\\[maybe_unused\\]\\] )?(static )?(const )?bool [A-Za-z_0-9]+ =[ \t\n]*(\\(|\\[\\]|[A-Za-z_][A-Za-z_0-9:]*\\()")
# Any other object made by a lambda run at once.
set(pattern_lambda "\n[A-Za-z_][^\n={}]* [A-Za-z_0-9]+ = \\[[^]\n]*\\][ ]*(\\(\\))?[ ]*\\{")
# A struct at namespace scope whose constructor runs as its one instance is
# defined (its lines are indented up to the closing "} name").
set(pattern_struct
  "\nstruct [A-Za-z_0-9]+ \\{\n(\t[^\n]*\n|\n)*\t[A-Za-z_0-9]+\\(\\) \\{[^\n]*\n(\t[^\n]*\n|\n)*\\} [A-Za-z_0-9]+ *\n")
set(offences 0)
foreach(source ${sources})
  file(READ "${source}" text)
  string(REPLACE ";" " " text "\n${text}")
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
  foreach(pattern pattern_bool pattern_lambda pattern_struct)
    string(REGEX MATCHALL "${${pattern}}" found "${text}")
    foreach(match ${found})
      string(STRIP "${match}" match)
      # Worked out while compiling: nothing runs at start-up.
      if(match MATCHES "^(constinit|constexpr) ")
        continue()
      endif()
      # A bool's lambda is the first pattern's.
      if(pattern STREQUAL "pattern_lambda" AND match MATCHES "^(\\[\\[maybe_unused\\]\\] )?(static )?(const )?bool ")
        continue()
      endif()
      string(REGEX REPLACE "\n.*" "" first "${match}")
      message("${folder}/${name}: ${first}")
      math(EXPR offences "${offences} + 1")
    endforeach()
  endforeach()
endforeach()
if(offences GREATER 0)
  message(FATAL_ERROR "${offences} objects run code at static start-up to install something: "
    "make it part of the library's registration call")
endif()
list(LENGTH sources count)
message("${count} sources, nothing installed before main")
