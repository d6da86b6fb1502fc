# Runs tools/checkalone.cmake over a small library of four folders whose
# batch compiles: each source and header that includes what it uses passes;
# a source that uses a type only its batch neighbour included, a header that
# uses one its includers must bring (even one its own source compiles,
# which completes the header's template after it), and a source that needs
# a definition only the library's own command gives, are named; a source
# the build compiles alone, by a command of its own, is not compiled again;
# with HEADERS_ONLY the sources are left alone; a library the commands do not
# compile is refused.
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
# Headers without a source of their own: one whole, one that needs <string>
# from whoever includes it.
file(WRITE ${root}/src/small/heads/whole.h "#pragma once\n#include <vector>\ninline std::vector<int> None() {\n\treturn {};\n}\n")
file(WRITE ${root}/src/small/heads/lean.h "#pragma once\ninline std::string Nothing() {\n\treturn {};\n}\n")
# Its template is instantiated at the end of a unit: late.cpp completes the
# type after the include, late.h alone never does.
file(WRITE ${root}/src/small/heads/late.h "#pragma once\ntemplate <typename T>\nint SizeOf() {\n\treturn sizeof(T);\n}\nstruct later_s;\ninline int LaterSize() {\n\treturn SizeOf<later_s>();\n}\n")
file(WRITE ${root}/src/small/heads/late.cpp "#include \"small/heads/late.h\"\nstruct later_s {\n\tint size = 0;\n};\n")
# Kept out of the batches for a definition of its own, which the batch's
# command lacks: the build compiles it alone.
file(WRITE ${root}/src/small/own/secret.cpp "#ifndef SMALL_SECRET\n#error the source's own definition is missing\n#endif\n")
file(WRITE ${root}/src/small/own/plain.cpp "int Plain() {\n\treturn 1;\n}\n")
file(WRITE ${root}/build/compile_commands.json "[
{
  \"directory\": \"${root}/build\",
  \"command\": \"/usr/bin/true -o CMakeFiles/zox_other.dir/other.o -c other.cpp\",
  \"file\": \"other.cpp\"
},
{
  \"directory\": \"${root}/build\",
  \"command\": \"${CXX} -I${root}/src -DSMALL_SECRET -DSMALL_FLAG -std=c++20 -o CMakeFiles/zox_small.dir/small/own/secret.cpp.o -c ${root}/src/small/own/secret.cpp\",
  \"file\": \"${root}/src/small/own/secret.cpp\"
},
{
  \"directory\": \"${root}/build\",
  \"command\": \"${CXX} -I${root}/src -DSMALL_FLAG -std=c++20 -o CMakeFiles/zox_small.dir/Unity/unity_0_cxx.cxx.o -c ${root}/build/Unity/unity_0.cxx\",
  \"file\": \"${root}/build/Unity/unity_0.cxx\"
}
]
")

function(run_checker target dirs out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${root}/build/compile_commands.json -DTARGET=${target}
    -DSOURCE_DIR=${root}/src -DDIRS=${dirs} ${ARGN} -P ${CHECKER}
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
if(NOT output MATCHES "1 of 5 files of zox_small do not compile on their own")
  message(FATAL_ERROR "The checker did not count the one failing source of five files:\n${output}")
endif()
if(NOT output MATCHES "small/square.cpp: does not compile on its own" OR NOT output MATCHES "square.cpp:2:[0-9]+: error")
  message(FATAL_ERROR "The checker's report does not name square.cpp with the compiler's error:\n${output}")
endif()
if(output MATCHES "small/shape.cpp: |small/more/[a-z]+.cpp: ")
  message(FATAL_ERROR "Sources that compile on their own were named:\n${output}")
endif()

run_checker(zox_small "small/heads" result output)
if(result EQUAL 0)
  message(FATAL_ERROR "A header that needs its includers' includes was let through:\n${output}")
endif()
if(NOT output MATCHES "2 of 4 files of zox_small do not compile on their own" OR
   NOT output MATCHES "small/heads/lean.h: does not compile on its own" OR NOT output MATCHES "lean.h:2:[0-9]+: error"
   OR NOT output MATCHES "small/heads/late.h: does not compile on its own" OR NOT output MATCHES "late.h:4:[0-9]+: error")
  message(FATAL_ERROR "The checker's report does not name lean.h and late.h with the compiler's errors:\n${output}")
endif()
if(output MATCHES "small/heads/whole.h: |small/heads/late.cpp: ")
  message(FATAL_ERROR "Files that compile on their own were named:\n${output}")
endif()

run_checker(zox_small "small/own" result output)
if(NOT result EQUAL 0 OR NOT output MATCHES "1 sources and 0 headers of zox_small compile on their own \\(and 1 sources the build compiles alone\\)")
  message(FATAL_ERROR "A source the build compiles alone was compiled again, or plain.cpp was not:\n${output}")
endif()

# Only headers: square.cpp, which needs its batch, is not compiled; shape.h is, on its own.
run_checker(zox_small "small" result output -DHEADERS_ONLY=ON)
if(NOT result EQUAL 0 OR NOT output MATCHES "0 sources and 1 headers of zox_small compile on their own")
  message(FATAL_ERROR "With HEADERS_ONLY the checker did not check shape.h alone, or compiled the sources:\n${output}")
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
