# Checks that static libraries link down their order: no library leaves a
# symbol undefined that only a library above it defines (a function declared
# in a lower folder's header but defined in a higher folder's source). The
# layers check holds the includes to the order; this holds the linker to it.
# Prints one line per offence, "<library> needs <symbol> of <library above>",
# and fails.
#
# cmake -DNM=<nm> -DLIBRARIES=<lowest.a>;...;<highest.a> [-DALLOW=<file>] -P checklinks.cmake
#
# ALLOW names references still waiting to be mended, one "<library> <symbol>"
# a line as the offence prints them (# starts a comment). Those pass; an entry
# that no longer matches an offence fails the check, so the list only shrinks.
#
# A symbol a library defines itself, or one a library below it defines, is
# its own to use (weak definitions too: inline functions and templates every
# user compiles alike).
cmake_minimum_required(VERSION 3.25)
foreach(variable NM LIBRARIES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "checklinks.cmake needs -D${variable}=...")
  endif()
endforeach()

# The symbols (mangled) an archive defines or leaves undefined.
function(archive_symbols archive option out)
  execute_process(COMMAND ${NM} ${option} --format=just-symbols ${archive}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} ${option} ${archive} failed:\n${errors}")
  endif()
  # An archive's listing names each member ("file.o:") and leaves blank lines.
  string(REGEX REPLACE "[^\n]*:\n" "" output "${output}")
  string(REGEX REPLACE "\n+" ";" output "${output}")
  list(REMOVE_ITEM output "")
  list(REMOVE_DUPLICATES output)
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

list(LENGTH LIBRARIES count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET LIBRARIES ${index} archive)
  archive_symbols(${archive} --defined-only defined_${index})
  archive_symbols(${archive} --undefined-only undefined_${index})
  get_filename_component(name_${index} ${archive} NAME_WE)
  string(REGEX REPLACE "^lib" "" name_${index} "${name_${index}}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/allowlist.cmake)
set(allowed_entries)
if(DEFINED ALLOW)
  zox_read_allow_list("${ALLOW}" allowed_entries)
endif()
set(allowed_used)

set(offences 0)
set(below)
foreach(index RANGE ${last})
  list(APPEND below ${defined_${index}})
  set(missing ${undefined_${index}})
  list(REMOVE_ITEM missing ${below})
  if(NOT missing OR index EQUAL last)
    continue()
  endif()
  math(EXPR first_above "${index} + 1")
  foreach(above RANGE ${first_above} ${last})
    set(found ${missing})
    list(REMOVE_ITEM found ${defined_${above}})
    set(needed ${missing})
    list(REMOVE_ITEM needed ${found})
    foreach(symbol IN LISTS needed)
      execute_process(COMMAND c++filt ${symbol} OUTPUT_VARIABLE readable OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0 OR readable STREQUAL "")
        set(readable ${symbol})
      endif()
      if("${name_${index}} ${readable}" IN_LIST allowed_entries)
        list(APPEND allowed_used "${name_${index}} ${readable}")
        continue()
      endif()
      message("${name_${index}} needs ${readable} of ${name_${above}}")
      math(EXPR offences "${offences} + 1")
    endforeach()
    set(missing ${found})
  endforeach()
endforeach()

foreach(entry IN LISTS allowed_entries)
  if(NOT entry IN_LIST allowed_used)
    message("${ALLOW}: \"${entry}\" is no longer needed from above: remove it from the list")
    math(EXPR offences "${offences} + 1")
  endif()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} symbol(s) a library needs are defined only above it")
endif()
list(LENGTH allowed_used allowed_count)
message("checklinks: ${count} libraries need nothing of those above them; ${allowed_count} allowed")
