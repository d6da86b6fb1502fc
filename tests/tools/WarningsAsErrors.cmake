# What the CI build asks of the compiler: .ci/run builds with WERROR=1, the
# Makefile turns that into ZOX_WERROR, a build configured with it compiles
# every kind of target (engine, tests, benchmarks, tools, data generators)
# with -Werror, and the sources that once warned compile under it.
#
# cmake -DSOURCE=... -DWORK=... -P WarningsAsErrors.cmake
foreach(variable SOURCE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "WarningsAsErrors.cmake needs -D${variable}=...")
  endif()
endforeach()
set(failures "")

file(READ ${SOURCE}/.ci/run ci)
if(NOT ci MATCHES "\nmake test [^\n]*WERROR=1")
  string(APPEND failures "\n.ci/run does not build with WERROR=1:\n${ci}")
endif()

# The Makefile's configure step, not run.
foreach(werror 1 "")
  execute_process(COMMAND make -n -C ${SOURCE} configure WERROR=${werror} BUILD_DIR=${WORK}/make-n
    RESULT_VARIABLE made OUTPUT_VARIABLE commands ERROR_VARIABLE makeErrors)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "make -n configure failed:\n${makeErrors}")
  endif()
  if(werror AND NOT commands MATCHES "-DZOX_WERROR=ON")
    string(APPEND failures "\nmake WERROR=1 does not configure with ZOX_WERROR=ON:\n${commands}")
  elseif(NOT werror AND NOT commands MATCHES "-DZOX_WERROR=OFF")
    string(APPEND failures "\nmake without WERROR does not configure with ZOX_WERROR=OFF:\n${commands}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DZOX_SANITIZE= -DZOX_WERROR=ON
  RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE configureErrors)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring with ZOX_WERROR=ON failed:\n${configureErrors}")
endif()
file(READ ${WORK}/compile_commands.json commands)
# A test program's and the benchmarks' sources compile in batches, a batch
# file of the build's own.
foreach(source src/script/zoxScriptManagerLocal.cpp tests/core/zoxCommandLineTest.cpp bench/ChecksumBench.cpp
    tools/levelbuild/levelbuild.cpp tools/zoxAudioEncode.cpp tools/zpfpack.cpp)
  # The source's whole record, whatever the order of its fields.
  string(REGEX MATCH "{[^}]*\"file\": \"${SOURCE}/${source}\"[^}]*}" entry "${commands}")
  if(NOT entry AND source MATCHES "^tests/core/")
    string(REGEX MATCH "{[^}]*\"file\": \"${WORK}/tests/CMakeFiles/test_core.dir/Unity/unity_[0-9]+_cxx.cxx\"[^}]*}" entry "${commands}")
  elseif(NOT entry AND source MATCHES "^bench/")
    string(REGEX MATCH "{[^}]*\"file\": \"${WORK}/bench/CMakeFiles/zox_bench.dir/Unity/unity_[0-9]+_cxx.cxx\"[^}]*}" entry "${commands}")
  endif()
  if(NOT entry)
    string(APPEND failures "\n${source} is not compiled in a ZOX_WERROR build")
  elseif(NOT entry MATCHES " -Werror ")
    string(APPEND failures "\n${source} is compiled without -Werror:\n${entry}")
  endif()
endforeach()

# The two sources whose warnings a first build showed.
execute_process(COMMAND ninja -C ${WORK} src/CMakeFiles/zox_script.dir/script/zoxScriptManagerLocal.cpp.o
    data/CMakeFiles/zox_audio_encode.dir/__/tools/zoxAudioEncode.cpp.o
  RESULT_VARIABLE built OUTPUT_VARIABLE buildOutput ERROR_VARIABLE buildOutput)
if(NOT built EQUAL 0)
  string(APPEND failures "\nthe sources that once warned do not compile with -Werror:\n${buildOutput}")
endif()

if(failures)
  message(FATAL_ERROR "warnings as errors:${failures}")
endif()
message(STATUS "the CI build takes warnings for errors")
