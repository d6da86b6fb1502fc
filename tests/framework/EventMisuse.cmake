# Events are checked when the code is compiled: a callback or a call whose
# argument types are not the event's, or a misspelt event, does not build,
# and the right use does.
#
# cmake -DCXX=... -DSOURCE=... -DINCLUDE=... -P EventMisuse.cmake
foreach(variable CXX SOURCE INCLUDE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EventMisuse.cmake needs -D${variable}=...")
  endif()
endforeach()

set(expected_0 "")
set(expected_1 "the callback's parameters are not the event's argument types")
set(expected_2 "the arguments are not the event's types")
set(expected_3 "OnCuont")
foreach(case RANGE 3)
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} -DCASE=${case} ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(case EQUAL 0)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The right use of an event does not build:\n${output}")
    endif()
    continue()
  endif()
  if(result EQUAL 0)
    message(FATAL_ERROR "Misuse ${case} of an event builds")
  endif()
  string(FIND "${output}" "${expected_${case}}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "Misuse ${case} fails for another reason than \"${expected_${case}}\":\n${output}")
  endif()
endforeach()
