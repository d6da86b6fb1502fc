# Runs tools/checkinit.cmake on a program linked from one ordinary archive of
# three units, each with a static constructor: units main calls are linked
# and pass; a unit nothing references is left out by the link, and the
# checker names it (and only it). An archive without any
# static constructor is refused as a check that reads nothing.
#
# cmake -DCHECKER=... -DCXX=... -DAR=... -DNM=... -DWORK=... -P InitCheck.cmake
foreach(variable CHECKER CXX AR NM WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "InitCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(compile name source)
  file(WRITE ${WORK}/${name}.cpp "${source}")
  execute_process(COMMAND ${CXX} -c ${WORK}/${name}.cpp -o ${WORK}/${name}.o RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}.cpp does not compile:\n${errors}")
  endif()
endfunction()
# Each unit's object adds itself to a count at static start-up.
set(counted "extern int g_count;\nstruct counted_s {\n\tcounted_s() { ++g_count; }\n};\n")
compile(used "${counted}counted_s s_used;\nint Used() { return 1; }\n")
compile(reached "${counted}counted_s s_reached;\nint Reached() { return 2; }\n")
compile(forgotten "${counted}counted_s s_forgotten;\nint Forgotten() { return 3; }\n")
compile(plain "int Plain() { return 4; }\n")
compile(main "int g_count = 0;\nint Used();\nint main() { return Used() + g_count; }\n")
execute_process(COMMAND ${AR} qc ${WORK}/libunits.a ${WORK}/used.o ${WORK}/reached.o ${WORK}/forgotten.o
  RESULT_VARIABLE result)
execute_process(COMMAND ${AR} qc ${WORK}/libplain.a ${WORK}/plain.o RESULT_VARIABLE plain_result)
if(NOT result EQUAL 0 OR NOT plain_result EQUAL 0)
  message(FATAL_ERROR "${AR} failed")
endif()

function(link_and_check main_source out_result out_output)
  compile(main "${main_source}")
  execute_process(COMMAND ${CXX} ${WORK}/main.o ${WORK}/libunits.a -Wl,-Map=${WORK}/program.map -o ${WORK}/program
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the program does not link:\n${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DMAP=${WORK}/program.map "-DLIBRARIES=${WORK}/libunits.a"
    -P ${CHECKER} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

link_and_check("int g_count = 0;\nint Used();\nint Reached();\nint Forgotten();
int main() { return Used() + Reached() + Forgotten() + g_count; }\n" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a program that links every unit was refused:\n${output}")
endif()

link_and_check("int g_count = 0;\nint Used();\nint Reached();\nint main() { return Used() + Reached() + g_count; }\n"
  result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the unit the link left out was not named:\n${output}")
endif()
foreach(expected "libunits.a(forgotten.o): has static constructors but the program does not link it"
    "1 of 3 units with static constructors are left out")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the checker does not say \"${expected}\":\n${output}")
  endif()
endforeach()
foreach(unexpected "used.o)" "reached.o)")
  string(FIND "${output}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a linked unit was named:\n${output}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DMAP=${WORK}/program.map "-DLIBRARIES=${WORK}/libplain.a"
  -P ${CHECKER} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "a check over no static constructor passed:\n${output}")
endif()
