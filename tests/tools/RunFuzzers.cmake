# Runs tools/run-fuzzers over a build folder of stand-in targets that record
# the options they are given, and requires what keeps a run bounded and
# useful: a time-out per input of a few seconds (libFuzzer's own default of
# 20 minutes hides a hang), the total time asked for, the target's
# dictionary when it has one and its seeds (as the build writes them, apart
# from the dictionaries).
#
# cmake -DRUNNER=... -DSEEDS=... -DDICTS=... -DWORK=... -P RunFuzzers.cmake
cmake_policy(SET CMP0057 NEW)
foreach(variable RUNNER SEEDS DICTS WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunFuzzers.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/fuzz)
# DefFuzz has a dictionary and seeds (the build's); ShaderFileFuzz an
# options file (no target needs one today, so the test writes its own); Plain
# has none of them. The seeds are where a build writes them (the runner's
# default), the dictionaries in a folder of their own.
file(MAKE_DIRECTORY ${WORK}/corpus/seeds ${WORK}/dicts)
file(COPY ${SEEDS}/DefFuzz DESTINATION ${WORK}/corpus/seeds)
file(COPY ${DICTS}/DefFuzz.dict DESTINATION ${WORK}/dicts)
file(WRITE ${WORK}/dicts/ShaderFileFuzz.options "# A comment, then two options on one line\n-detect_leaks=0 -rss_limit_mb=4096 # and a note\n")
foreach(unit DefFuzz ShaderFileFuzz Plain)
  file(WRITE ${WORK}/fuzz/fuzz_${unit} "#!/bin/sh\nprintf '%s\\n' \"$@\" > ${WORK}/${unit}.args\n")
  file(CHMOD ${WORK}/fuzz/fuzz_${unit} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=FUZZ_SEEDS_DIR FUZZ_DICTS_DIR=${WORK}/dicts ${RUNNER} ${WORK} 7 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "run-fuzzers failed (${result}):\n${output}")
endif()

foreach(unit DefFuzz Plain)
  if(NOT EXISTS ${WORK}/${unit}.args)
    message(FATAL_ERROR "fuzz_${unit} was not run:\n${output}")
  endif()
  file(STRINGS ${WORK}/${unit}.args arguments)
  if(NOT "-max_total_time=7" IN_LIST arguments)
    message(FATAL_ERROR "fuzz_${unit} was not given the total time: ${arguments}")
  endif()
  set(timeout "")
  foreach(argument ${arguments})
    if(argument MATCHES "^-timeout=([0-9]+)$")
      set(timeout ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(timeout STREQUAL "" OR timeout LESS 1 OR timeout GREATER 10)
    message(FATAL_ERROR "fuzz_${unit} needs a time-out per input of a few seconds: ${arguments}")
  endif()
endforeach()

file(STRINGS ${WORK}/DefFuzz.args arguments)
if(NOT "-dict=${WORK}/dicts/DefFuzz.dict" IN_LIST arguments)
  message(FATAL_ERROR "fuzz_DefFuzz was not given its dictionary: ${arguments}")
endif()
if(NOT "${WORK}/corpus/seeds/DefFuzz" IN_LIST arguments)
  message(FATAL_ERROR "fuzz_DefFuzz was not given its seeds: ${arguments}")
endif()
file(STRINGS ${WORK}/ShaderFileFuzz.args arguments)
if(NOT "-detect_leaks=0" IN_LIST arguments OR NOT "-rss_limit_mb=4096" IN_LIST arguments)
  message(FATAL_ERROR "fuzz_ShaderFileFuzz was not given the options of its options file: ${arguments}")
endif()
file(STRINGS ${WORK}/Plain.args arguments)
foreach(argument ${arguments})
  if(argument MATCHES "^-dict=")
    message(FATAL_ERROR "fuzz_Plain has no dictionary but was given one: ${arguments}")
  endif()
endforeach()
