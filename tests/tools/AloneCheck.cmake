# Runs tools/checkalone.cmake over a small library of two folders whose
# batch compiles: each source that includes what it uses passes; one that
# uses a type only its batch neighbour included, and one that needs a
# definition only the library's own command gives, are named; a library the
# commands do not compile is refused.
#
# cmake -DCHECKER=... -DCXX=... -DWORK=... -P AloneCheck.cmake
foreach(variable CHECKER CXX WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "AloneCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

set(root ${WORK}/alone)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/src/small/shape.h "#pragma once\nstruct shape_s {\n\tint sides = 0;\n};\n")
file(WRITE ${root}/src/small/shape.cpp "#include \"small/shape.h\"\nint Sides(const shape_s& shape) {\n\treturn shape.sides;\n}\n")
# Compiles after shape.cpp in a batch, not alone.
file(WRITE ${root}/src/small/square.cpp "int Four() {\n\treturn shape_s{4}.sides;\n}\n")
file(WRITE ${root}/src/small/more/flag.cpp "#ifndef SMALL_FLAG\n#error the library's definition is missing\n#endif\n")
file(WRITE ${root}/src/small/more/fine.cpp "#include <vector>\nstd::vector<int> Empty() {\n\treturn {};\n}\n")
file(WRITE ${root}/build/compile_commands.json "[
{
  \"directory\": \"${root}/build\",
  \"command\": \"/usr/bin/true -o CMakeFiles/zox_other.dir/other.o -c other.cpp\",
  \"file\": \"other.cpp\"
},
{
  \"directory\": \"${root}/build\",
  \"command\": \"${CXX} -I${root}/src -DSMALL_FLAG -std=c++20 -o CMakeFiles/zox_small.dir/Unity/unity_0_cxx.cxx.o -c ${root}/build/unity_0.cxx\",
  \"file\": \"${root}/build/unity_0.cxx\"
}
]
")

function(run_checker target dirs out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${root}/build/compile_commands.json -DTARGET=${target}
    -DSOURCE_DIR=${root}/src -DDIRS=${dirs} -P ${CHECKER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

run_checker(zox_small "small/more" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Sources that compile on their own with the library's command were refused:\n${output}")
endif()

run_checker(zox_small "small,small/more" result output)
if(result EQUAL 0)
  message(FATAL_ERROR "A source that compiles only in its batch was let through:\n${output}")
endif()
if(NOT output MATCHES "1 of 4 sources of zox_small do not compile on their own")
  message(FATAL_ERROR "The checker did not count the one failing source of four:\n${output}")
endif()
if(NOT output MATCHES "small/square.cpp: does not compile on its own" OR NOT output MATCHES "square.cpp:2:[0-9]+: error")
  message(FATAL_ERROR "The checker's report does not name square.cpp with the compiler's error:\n${output}")
endif()
if(output MATCHES "small/shape.cpp: |small/more/[a-z]+.cpp: ")
  message(FATAL_ERROR "Sources that compile on their own were named:\n${output}")
endif()

# Without the library's definition flag.cpp fails: the command is the library's own.
file(READ ${root}/build/compile_commands.json commands)
string(REPLACE " -DSMALL_FLAG" "" commands "${commands}")
file(WRITE ${root}/build/compile_commands.json "${commands}")
run_checker(zox_small "small/more" result output)
if(result EQUAL 0 OR NOT output MATCHES "small/more/flag.cpp: does not compile on its own")
  message(FATAL_ERROR "The library's own flags were not the ones used:\n${output}")
endif()

run_checker(zox_none "small" result output)
if(result EQUAL 0 OR NOT output MATCHES "zox_none: no command of [^\n]* compiles its sources")
  message(FATAL_ERROR "A library the build does not compile was not refused:\n${output}")
endif()
