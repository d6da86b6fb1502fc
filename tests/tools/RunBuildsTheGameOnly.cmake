# What `make run` asks of a build folder that has been built: it builds one
# target, whose commands make no test, benchmark or fuzz program; it runs the
# program in the game's own folder, which holds the program and its files
# and nothing else; and a build with nothing to do writes no fuzz seeds again.
#
# cmake -DSOURCE=... -DBUILD=... -DGAME=... -P RunBuildsTheGameOnly.cmake
foreach(variable SOURCE BUILD GAME)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunBuildsTheGameOnly.cmake needs -D${variable}=...")
  endif()
endforeach()
set(failures "")

# The Makefile's own commands for `make run`, not run.
execute_process(COMMAND make -n -C ${SOURCE} run BUILD_DIR=${BUILD}
  RESULT_VARIABLE made OUTPUT_VARIABLE commands ERROR_VARIABLE makeErrors)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make -n run failed:\n${makeErrors}")
endif()
if(NOT commands MATCHES "cmake --build ${BUILD} [^\n]*--target ([A-Za-z0-9_]+)")
  message(FATAL_ERROR "make run builds no single target:\n${commands}")
endif()
set(target ${CMAKE_MATCH_1})
if(NOT commands MATCHES "cd ${GAME} && ./Morvaneth")
  string(APPEND failures "\nmake run does not run the program in ${GAME}:\n${commands}")
endif()

# Everything the target needs, from nothing.
execute_process(COMMAND ninja -C ${BUILD} -t commands ${target}
  RESULT_VARIABLE listed OUTPUT_VARIABLE targetCommands ERROR_VARIABLE ninjaErrors)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ninja -t commands ${target} failed:\n${ninjaErrors}")
endif()
# Long custom commands run from scripts CMake writes beside the build rules.
string(REGEX MATCHALL "/bin/sh [^ \n]+\\.sh" scripts "${targetCommands}")
foreach(script ${scripts})
  string(REPLACE "/bin/sh " "" script "${script}")
  if(NOT IS_ABSOLUTE "${script}")
    set(script "${BUILD}/${script}")
  endif()
  if(EXISTS "${script}")
    file(READ "${script}" scriptCommands)
    string(APPEND targetCommands "\n${scriptCommands}")
  endif()
endforeach()
foreach(program test_ bench/ replay_ fuzz_ demoseeds zoxsaveseed)
  string(FIND "${targetCommands}" "${program}" at)
  if(NOT at EQUAL -1)
    string(REGEX MATCH "[^\n]*${program}[^\n]*" line "${targetCommands}")
    string(APPEND failures "\n${target} builds \"${program}\" programs too: ${line}")
  endif()
endforeach()
foreach(made Morvaneth.zpf changelog.txt movies/ music/OGG/)
  string(FIND "${targetCommands}" "${GAME}/${made}" at)
  if(at EQUAL -1)
    string(APPEND failures "\n${target} does not make ${GAME}/${made}")
  endif()
endforeach()

# The game's folder: the program's own files only.
file(GLOB entries RELATIVE ${GAME} ${GAME}/*)
list(SORT entries)
if(NOT entries STREQUAL "Morvaneth;Morvaneth.zpf;changelog.txt;movies;music")
  string(APPEND failures "\nthe game's folder holds [${entries}], not the program, its pack, change log, movies and music")
endif()

# Built once, the fuzz seeds are not written again by the next build.
execute_process(COMMAND ninja -C ${BUILD} zox_demo_seeds OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ninja -C ${BUILD} zox_demo_seeds OUTPUT_VARIABLE again ERROR_VARIABLE again)
if(again MATCHES "demoseeds ")
  string(APPEND failures "\nthe demo seeds are written again in a build with nothing to do:\n${again}")
endif()

if(failures)
  message(FATAL_ERROR "make run:${failures}")
endif()
message(STATUS "make run builds and runs the game only")
