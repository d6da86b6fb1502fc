# Runs tools/checklayers.cmake over a small source tree of three libraries
# (base <- mid <- top): downward includes pass, through a dependency's
# dependency too; an upward include and one into a folder of no library fail,
# each named by file and line.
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
zox_add_library(zox_top DIRS top DEPS zox_mid)
add_executable(Program main/main.cpp)
zox_link_engine(Program zox_top)
")
  file(WRITE ${root}/base/a.h "#pragma once\n")
  file(WRITE ${root}/mid/b.h "#pragma once\n#include \"base/a.h\"\n")
  file(WRITE ${root}/mid/impl/b.cpp "#include \"mid/b.h\"\n#include <vector>\n")
  file(WRITE ${root}/top/c.cpp "#include \"mid/b.h\"\n#include \"base/a.h\"\n")
  file(WRITE ${root}/main/main.cpp "#include \"top/c.h\"\n#include \"base/a.h\"\n")
  file(WRITE ${root}/top/c.h "#pragma once\n")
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
run_checker(${tree} result output)
if(result EQUAL 0)
  message(FATAL_ERROR "Upward includes were let through:\n${output}")
endif()
foreach(expected
    "src/base/a.h:3: zox_base includes \"mid/b.h\" of zox_mid"
    "src/mid/impl/b.cpp:2: zox_mid includes \"extra/d.h\", whose folder belongs to no library")
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The checker's report lacks \"${expected}\":\n${output}")
  endif()
endforeach()
if(output MATCHES "top/c.cpp|main/main.cpp")
  message(FATAL_ERROR "Downward includes were reported:\n${output}")
endif()
