# Packs the data folder twice, once from a copy whose files were written in
# another order with other times and permissions, and requires byte-identical
# packs (and the build's own pack to match them): the archive key that saves
# and network peers compare is made from the pack's headers.
#
# cmake -DZPFPACK=... -DDATA=... -DBUILDINFO=... -DPACK=... -DWORK=... [-DADDS=...] [-DEXCLUDES=...] -P PackTwice.cmake
foreach(variable ZPFPACK DATA BUILDINFO PACK WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "PackTwice.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/copy)

# The copy: files written in reverse order (another directory order), touched
# now (other times) and made read-only (other permissions).
file(GLOB_RECURSE sources RELATIVE ${DATA} ${DATA}/*)
list(SORT sources)
list(REVERSE sources)
foreach(source ${sources})
  get_filename_component(folder ${WORK}/copy/${source} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${DATA}/${source} ${WORK}/copy/${source})
  file(TOUCH ${WORK}/copy/${source})
  file(CHMOD ${WORK}/copy/${source} PERMISSIONS OWNER_READ GROUP_READ)
endforeach()
file(COPY_FILE ${BUILDINFO} ${WORK}/buildinfo.txt)
file(TOUCH ${WORK}/buildinfo.txt)

# Files the build packs from elsewhere (NAME=FILE entries separated by "|").
set(extra)
if(DEFINED ADDS AND NOT ADDS STREQUAL "")
  string(REPLACE "|" ";" entries "${ADDS}")
  foreach(entry ${entries})
    list(APPEND extra --add ${entry})
  endforeach()
endif()

# Files of the data folder that are not packed (names separated by "|").
set(excluded)
string(REPLACE "|" ";" names "${EXCLUDES}")
foreach(name ${names})
  list(APPEND excluded --exclude ${name})
endforeach()

function(pack root output buildinfo)
  execute_process(
    COMMAND ${ZPFPACK} --output ${output} --root ${root} ${excluded} --add buildinfo.txt=${buildinfo} ${extra}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zpfpack failed on ${root}: ${errors}")
  endif()
endfunction()

pack(${DATA} ${WORK}/first.zpf ${BUILDINFO})
pack(${WORK}/copy ${WORK}/second.zpf ${WORK}/buildinfo.txt)

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.zpf ${WORK}/second.zpf RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two packs of the same data differ: the pack depends on file order, times or permissions")
endif()
if(EXISTS ${PACK})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.zpf ${PACK} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the build's ${PACK} differs from a fresh pack of the same data")
  endif()
endif()
file(SHA1 ${WORK}/first.zpf digest)
message(STATUS "identical packs, SHA-1 ${digest}")
file(REMOVE_RECURSE ${WORK})
