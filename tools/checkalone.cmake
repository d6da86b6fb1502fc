# Checks that each source and each header of a library compiles on its own:
# a unity build compiles a library's sources in batches, and a source that
# uses what only a neighbour of its batch included compiles there and
# nowhere else (a build without batches, another batch size, a tool reading
# one file); a header that leans on what its includers happen to include
# first breaks the next one that includes it alone. Each file is compiled
# with -fsyntax-only by the library's own command from the build's
# compile_commands.json (its flags, include folders and definitions), a
# source in place of the batch it sits in, a header as the only include of
# an empty unit. A source with a command of its own is compiled alone by the
# build itself (a library without batches, a unit kept out of them) and is
# not compiled again. A header is checked even when its own source
# includes it first: a template it instantiates is completed at the end of
# the source, by whatever the source includes after it. Prints the
# compiler's errors of each file that fails, then one line "<file>: does
# not compile on its own" for each (its path under SOURCE_DIR), and fails.
#
# cmake -DCOMMANDS=<build>/compile_commands.json -DTARGET=<library>
#   -DSOURCE_DIR=<src> -DDIRS=<folder>[,<folder>...] [-DHEADERS_ONLY=ON] -P checkalone.cmake
#
# DIRS are folders under SOURCE_DIR whose .cpp files the library compiles
# and whose .h files it uses. HEADERS_ONLY: the folders' sources are not
# batched (each a program of its own, say) and only the headers are checked.
cmake_minimum_required(VERSION 3.25)
foreach(variable COMMANDS TARGET SOURCE_DIR DIRS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "checkalone.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
set(command "")
set(directory "")
set(own_files)
set(batched FALSE)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON entry GET "${commands}" ${index} command)
    if(entry MATCHES "CMakeFiles/${TARGET}\\.dir/")
      string(JSON file GET "${commands}" ${index} file)
      list(APPEND own_files "${file}")
      # The library's own command is a batch's when it has batches: a
      # unit kept out of them may be for what only it takes.
      if(command STREQUAL "" OR (NOT batched AND file MATCHES "/Unity/"))
        set(command "${entry}")
        string(JSON directory GET "${commands}" ${index} directory)
        if(file MATCHES "/Unity/")
          set(batched TRUE)
        endif()
      endif()
    endif()
  endforeach()
endif()
if(command STREQUAL "")
  message("${TARGET}: no command of ${COMMANDS} compiles its sources")
  message(FATAL_ERROR "Nothing to check ${TARGET}'s sources by")
endif()

# A command without its output, its input and its dependency file: what
# stays is the compiler, its flags and its include folders.
function(compile_words command out)
  separate_arguments(words UNIX_COMMAND "${command}")
  set(compile)
  set(skip_next FALSE)
  foreach(word IN LISTS words)
    if(skip_next)
      set(skip_next FALSE)
    elseif(word STREQUAL "-o" OR word STREQUAL "-c" OR word STREQUAL "-MT" OR word STREQUAL "-MF")
      set(skip_next TRUE)
    elseif(NOT word STREQUAL "-MD")
      list(APPEND compile "${word}")
    endif()
  endforeach()
  set(${out} "${compile}" PARENT_SCOPE)
endfunction()
compile_words("${command}" compile)

string(REPLACE "," ";" dirs "${DIRS}")
set(sources)
set(headers)
foreach(dir IN LISTS dirs)
  if(NOT HEADERS_ONLY)
    file(GLOB found "${SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endif()
  file(GLOB found "${SOURCE_DIR}/${dir}/*.h")
  list(APPEND headers ${found})
endforeach()
if(NOT sources AND NOT headers)
  message(FATAL_ERROR "No source or header of ${TARGET} under ${SOURCE_DIR} (${DIRS})")
endif()
list(SORT sources)
list(SORT headers)

set(alone)
foreach(source IN LISTS sources)
  if(source IN_LIST own_files)
    list(APPEND alone "${source}")
  endif()
endforeach()
if(alone)
  list(REMOVE_ITEM sources ${alone})
endif()

set(failed)
foreach(source IN LISTS sources)
  execute_process(COMMAND ${compile} -fsyntax-only "${source}" WORKING_DIRECTORY "${directory}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    list(APPEND failed "${name}")
    message("${output}")
  endif()
endforeach()
foreach(header IN LISTS headers)
  execute_process(COMMAND ${compile} -fsyntax-only -include "${header}" -x c++ /dev/null
    WORKING_DIRECTORY "${directory}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${header}")
    list(APPEND failed "${name}")
    message("${output}")
  endif()
endforeach()
list(LENGTH sources source_count)
list(LENGTH headers header_count)
math(EXPR total "${source_count} + ${header_count}")
if(failed)
  foreach(name IN LISTS failed)
    message("${name}: does not compile on its own")
  endforeach()
  list(LENGTH failed failures)
  message(FATAL_ERROR "${failures} of ${total} files of ${TARGET} do not compile on their own: "
    "each must include what it uses")
endif()
list(LENGTH alone alone_count)
message(STATUS "${source_count} sources and ${header_count} headers of ${TARGET} compile on their own "
  "(and ${alone_count} sources the build compiles alone)")
