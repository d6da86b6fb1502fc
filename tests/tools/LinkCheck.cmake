# Runs tools/checklinks.cmake over three small archives (base <- mid <- top):
# calls down, through a library between too, to a function a library below
# and one above both define, and an inline function every user compiles pass; a call up, to the library just above or two above,
# fails, named by library, symbol and the library that defines it. An allowed
# call up passes; an allowance left after its call went fails.
#
# cmake -DCHECKER=... -DCXX=... -DAR=... -DNM=... -DWORK=... -P LinkCheck.cmake
foreach(variable CHECKER CXX AR NM WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "LinkCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

# One archive of one source.
function(make_archive name source)
  file(WRITE ${WORK}/${name}.cpp "${source}")
  execute_process(COMMAND ${CXX} -c ${WORK}/${name}.cpp -o ${WORK}/${name}.o RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}.cpp does not compile:\n${errors}")
  endif()
  file(REMOVE ${WORK}/lib${name}.a)
  execute_process(COMMAND ${AR} qc ${WORK}/lib${name}.a ${WORK}/${name}.o RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${AR} failed on ${name}.o")
  endif()
endfunction()

function(run_checker out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM}
    "-DLIBRARIES=${WORK}/libbase.a;${WORK}/libmid.a;${WORK}/libtop.a" ${ARGN} -P ${CHECKER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(shared "inline int Twice(int x) { static int calls; ++calls; return 2 * x + calls * 0; }\n")
# Both base and top define Shared (top weakly): mid takes base's.
make_archive(base "${shared}int Base(int x) { return Twice(x); }\nint Shared(int x) { return x; }\n")
make_archive(mid "${shared}int Base(int);\nint Shared(int);\nint Mid(int x) { return Base(x) + Twice(x) + Shared(x); }\n")
make_archive(top "${shared}int Base(int);\nint Mid(int);\nint Top(int x) { return Mid(x) + Base(x) + Twice(x); }
__attribute__((weak)) int Shared(int x) { return x; }\n")
run_checker(result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Archives that call only down were refused:\n${output}")
endif()

# base calls top (two above), mid calls top (just above).
make_archive(base "${shared}int Top(int);\nint Base(int x) { return Twice(x); }\nint Up(int x) { return Top(x); }\n")
make_archive(mid "${shared}int Base(int);\nint Top(int);\nint Mid(int x) { return Base(x) + Top(x); }\n")
run_checker(result output)
if(result EQUAL 0)
  message(FATAL_ERROR "Calls up were let through:\n${output}")
endif()
foreach(expected "base needs Top(int) of top" "mid needs Top(int) of top")
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The checker's report lacks \"${expected}\":\n${output}")
  endif()
endforeach()
if(output MATCHES "needs (Base|Mid|Twice)")
  message(FATAL_ERROR "Calls down were reported:\n${output}")
endif()

# The allowance lets one call up through; the other still fails.
set(allow ${WORK}/links.allow)
file(WRITE ${allow} "# waiting to be mended\nmid Top(int)\n")
run_checker(result output -DALLOW=${allow})
if(result EQUAL 0 OR output MATCHES "mid needs" OR NOT output MATCHES "base needs Top\\(int\\) of top")
  message(FATAL_ERROR "The allowance did not let exactly its call through:\n${output}")
endif()
# Once the call up is mended, the left-over allowance fails by name.
make_archive(base "${shared}int Base(int x) { return Twice(x); }\n")
make_archive(mid "${shared}int Base(int);\nint Mid(int x) { return Base(x); }\n")
run_checker(result output -DALLOW=${allow})
if(result EQUAL 0 OR NOT output MATCHES "\"mid Top\\(int\\)\" is no longer needed from above")
  message(FATAL_ERROR "A left-over allowance was kept:\n${output}")
endif()
