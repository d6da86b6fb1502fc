# Run with cmake -P at build time. Turns Debian's libmcpp.a into the copy the
# engine links:
# - the library's objects are linked into one object (ld -r, commons
#   defined) whose only global symbols are the five calls of mcpp_lib.h, so
#   the preprocessor's many plain C globals (errors, standard, xmalloc ...)
#   can never meet another library's;
# - the file-system calls through which mcpp reaches files (fopen, fclose,
#   __xstat, getcwd, readlink) are renamed to the engine's zox_mcpp_* hooks,
#   which serve every file from the virtual file system, and its heap calls
#   (malloc, realloc, free) to the engine's, which keeps its large blocks
#   from run to run. The rest of the program keeps the C library's own
#   functions.
# Inputs: MCPP_LIBRARY, OUTPUT, WORK_DIR, AR, LD, OBJCOPY.
foreach(var MCPP_LIBRARY OUTPUT WORK_DIR AR LD OBJCOPY)
  if(NOT ${var})
    message(FATAL_ERROR "MakeMcppCopy: ${var} not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/objects)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}/objects RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "MakeMcppCopy: ${ARGN} failed: ${error}")
  endif()
endfunction()

run(${AR} x ${MCPP_LIBRARY})
file(GLOB objects ${WORK_DIR}/objects/*.o)
if(NOT objects)
  message(FATAL_ERROR "MakeMcppCopy: ${MCPP_LIBRARY} holds no objects")
endif()
list(SORT objects)
run(${LD} -r -d -o ${WORK_DIR}/mcpp_joined.o ${objects})
# The library's run start forgets its list of source names but not the list's
# end; the engine clears that end before each run (zoxMCPPOutput), so the one
# static it needs is made global first (objcopy cannot globalize one symbol
# and keep only a few global in the same pass). GNU objcopy keeps a renamed
# symbol global by its new name, LLVM's by its old one: both are named.
run(${OBJCOPY} --globalize-symbol=fname_end ${WORK_DIR}/mcpp_joined.o ${WORK_DIR}/mcpp_global.o)
run(${OBJCOPY}
  --redefine-sym fopen=zox_mcpp_fopen
  --redefine-sym fclose=zox_mcpp_fclose
  --redefine-sym __xstat=zox_mcpp_xstat
  --redefine-sym stat=zox_mcpp_stat
  --redefine-sym getcwd=zox_mcpp_getcwd
  --redefine-sym readlink=zox_mcpp_readlink
  --redefine-sym memcmp=zox_mcpp_memcmp
  --redefine-sym malloc=zox_mcpp_malloc
  --redefine-sym realloc=zox_mcpp_realloc
  --redefine-sym free=zox_mcpp_free
  --redefine-sym fname_end=g_mcppSourceNamesEnd
  --keep-global-symbol=mcpp_lib_main
  --keep-global-symbol=mcpp_use_mem_buffers
  --keep-global-symbol=mcpp_get_mem_buffer
  --keep-global-symbol=mcpp_set_out_func
  --keep-global-symbol=mcpp_reset_def_out_func
  --keep-global-symbol=g_mcppSourceNamesEnd
  --keep-global-symbol=fname_end
  ${WORK_DIR}/mcpp_global.o ${WORK_DIR}/mcpp_vfs.o)

execute_process(COMMAND nm ${WORK_DIR}/mcpp_vfs.o OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES " B g_mcppSourceNamesEnd\n")
  message(FATAL_ERROR "MakeMcppCopy: the list end g_mcppSourceNamesEnd is not global")
endif()

# Nothing of the C library's file access may be left for mcpp to call.
execute_process(COMMAND nm -u ${WORK_DIR}/mcpp_vfs.o OUTPUT_VARIABLE undefined)
foreach(symbol fopen fopen64 fclose __xstat __xstat64 stat stat64 open open64 getcwd readlink opendir)
  if(undefined MATCHES "U ${symbol}\n")
    message(FATAL_ERROR "MakeMcppCopy: mcpp still calls ${symbol} directly")
  endif()
endforeach()
# Nor of its heap: a block from one heap freed into the other would break both.
foreach(symbol malloc calloc realloc free strdup)
  if(undefined MATCHES "U ${symbol}\n")
    message(FATAL_ERROR "MakeMcppCopy: mcpp still calls ${symbol} directly")
  endif()
endforeach()

file(REMOVE ${OUTPUT})
run(${AR} rcs ${OUTPUT} ${WORK_DIR}/mcpp_vfs.o)
