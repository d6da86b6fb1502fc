# Runs tools/checklayers.cmake over a small source tree of three libraries
# (base <- mid <- top, top's folders in layers low <- high): downward includes
# pass, through a dependency's dependency too; an upward include, in quotes or
# angle brackets, between libraries or between the layers of one, and one into
# a folder of no library fail, each named by file and line. An allowed upward
# include passes; an allowance left after its include went fails.
#
# cmake -DCHECKER=... -DWORK=... -P LayerCheck.cmake
foreach(variable CHECKER WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "LayerCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

function(write_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/CMakeLists.txt "
# base needs nothing
zox_add_library(zox_base DIRS base DEPS Threads::Threads)
zox_add_library(zox_mid DIRS mid mid/impl
  DEPS zox_base)  # a comment (with parentheses) DEPS zox_top
zox_add_library(zox_top LAYERS top top/high DEPS zox_mid)
add_executable(Program main/main.cpp)
zox_link_engine(Program zox_top)
")
  file(WRITE ${root}/base/a.h "#pragma once\n")
  file(WRITE ${root}/mid/b.h "#pragma once\n#include \"base/a.h\"\n")
  file(WRITE ${root}/mid/impl/b.cpp "#include \"mid/b.h\"\n#include <vector>\n")
  file(WRITE ${root}/top/c.cpp "#include \"mid/b.h\"\n#include \"base/a.h\"\n")
  file(WRITE ${root}/main/main.cpp "#include \"top/c.h\"\n#include \"base/a.h\"\n")
  file(WRITE ${root}/top/c.h "#pragma once\n#include <gtest/gtest.h>\n#include <base/a.h>\n")
  file(WRITE ${root}/top/high/d.h "#pragma once\n#include \"top/c.h\"\n")
endfunction()

function(run_checker root out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECKER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(tree ${WORK}/layers)
write_tree(${tree})
run_checker(${tree} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A tree whose includes all point down was refused:\n${output}")
endif()

# Line 3 of base/a.h reaches up to mid; mid's implementation reaches a folder
# no library lists.
file(WRITE ${tree}/base/a.h "#pragma once\n// base\n  #  include \"mid/b.h\"\n")
file(WRITE ${tree}/mid/impl/b.cpp "#include \"mid/b.h\"\n#include \"extra/d.h\"\n")
# The lower layer of top reaches its higher one; base reaches top in brackets.
file(WRITE ${tree}/top/c.cpp "#include \"mid/b.h\"\n#include \"top/high/d.h\"\n")
file(APPEND ${tree}/base/a.h "#include <top/c.h>\n")
run_checker(${tree} result output)
if(result EQUAL 0)
  message(FATAL_ERROR "Upward includes were let through:\n${output}")
endif()
foreach(expected
    "src/base/a.h:3: zox_base includes \"mid/b.h\" of zox_mid"
    "src/mid/impl/b.cpp:2: zox_mid includes \"extra/d.h\", whose folder belongs to no library"
    "src/top/c.cpp:2: top includes \"top/high/d.h\" of top/high, a layer above it in zox_top"
    "src/base/a.h:4: zox_base includes \"top/c.h\" of zox_top")
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The checker's report lacks \"${expected}\":\n${output}")
  endif()
endforeach()
if(output MATCHES "src/top/c.h|src/top/high|src/main/main.cpp")
  message(FATAL_ERROR "Downward includes were reported:\n${output}")
endif()

# The allowance lets one upward include through; the others still fail.
set(allow ${WORK}/layers.allow)
file(WRITE ${allow} "# waiting to be mended\nsrc/top/c.cpp   top/high/d.h\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DALLOW=${allow} -P ${CHECKER}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0 OR output MATCHES "src/top/c.cpp" OR NOT output MATCHES "src/base/a.h:3")
  message(FATAL_ERROR "The allowance did not let exactly its include through:\n${output}")
endif()
# Once every upward include is mended, a left-over allowance fails by name.
write_tree(${tree})
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DALLOW=${allow} -P ${CHECKER}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "src/top/c.cpp top/high/d.h\" is no longer an upward include")
  message(FATAL_ERROR "A left-over allowance was kept:\n${output}")
endif()
