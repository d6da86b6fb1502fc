# Checks that includes point down the library order: every `#include "dir/..."`
# (and `#include <dir/...>` whose folder is one of ours) in a source folder
# names a header of the file's own library or of a library that library
# depends on (directly or through others) in the folder's CMakeLists.txt.
# Inside a library whose folders are LAYERS, a folder reaches only itself and
# the folders listed before it. Prints one line per offence,
# "file:line: ...", and fails.
#
# cmake -DSOURCE_DIR=<src> [-DALLOW=<file>] [-DREPORT_ONLY=ON] -P checklayers.cmake
#
# Libraries come from `zox_add_library(name DIRS|LAYERS folder... DEPS target...)`;
# programs from `add_executable(name source...)` with
# `zox_link_engine(name target...)`. A folder belongs to the library that
# lists it; a folder no library lists is an offence of its own.
#
# ALLOW names upward includes still waiting to be mended, one
# "src/<file> <header>" a line (# starts a comment). Those pass, and are
# counted; an entry that no longer matches an include fails the check, so the
# list only shrinks. REPORT_ONLY prints every offence, allowed or not, and
# their count without failing: the measure of a planned order.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "checklayers.cmake needs -DSOURCE_DIR=...")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

file(READ "${SOURCE_DIR}/CMakeLists.txt" cmake_text)
string(REGEX REPLACE "#[^\n]*" "" cmake_text "${cmake_text}")

set(libraries)
# zox_add_library(name DIRS ... DEPS ...)
string(REGEX MATCHALL "zox_add_library\\([^)]*\\)" calls "${cmake_text}")
foreach(call IN LISTS calls)
  string(REGEX REPLACE "^zox_add_library\\(|\\)$" "" call "${call}")
  string(STRIP "${call}" call)
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${call}")
  list(POP_FRONT words name)
  list(APPEND libraries ${name})
  set(section "")
  foreach(word IN LISTS words)
    if(word STREQUAL "DIRS" OR word STREQUAL "LAYERS" OR word STREQUAL "DEPS")
      set(section ${word})
    elseif(section STREQUAL "DIRS")
      set(folder_${word} ${name})
    elseif(section STREQUAL "LAYERS")
      # Folders in order from the lowest: the position is the folder's layer.
      set(folder_${word} ${name})
      list(LENGTH layers_${name} layer_${word})
      list(APPEND layers_${name} ${word})
    elseif(section STREQUAL "DEPS" AND word MATCHES "^zox_")
      list(APPEND deps_${name} ${word})
    endif()
  endforeach()
endforeach()
# add_executable(name source...): the sources' folders belong to the program.
string(REGEX MATCHALL "add_executable\\([^)]*\\)" calls "${cmake_text}")
foreach(call IN LISTS calls)
  string(REGEX REPLACE "^add_executable\\(|\\)$" "" call "${call}")
  string(STRIP "${call}" call)
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${call}")
  list(POP_FRONT words name)
  list(APPEND libraries ${name})
  foreach(word IN LISTS words)
    get_filename_component(folder "${word}" DIRECTORY)
    if(folder)
      set(folder_${folder} ${name})
    endif()
  endforeach()
endforeach()
string(REGEX MATCHALL "zox_link_engine\\([^)]*\\)" calls "${cmake_text}")
foreach(call IN LISTS calls)
  string(REGEX REPLACE "^zox_link_engine\\(|\\)$" "" call "${call}")
  string(STRIP "${call}" call)
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${call}")
  list(POP_FRONT words name)
  foreach(word IN LISTS words)
    if(word MATCHES "^zox_")
      list(APPEND deps_${name} ${word})
    endif()
  endforeach()
endforeach()

# What each library may include: itself and every library it reaches.
foreach(name IN LISTS libraries)
  set(reach)
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST reach)
      continue()
    endif()
    list(APPEND reach ${item})
    list(APPEND pending ${deps_${item}})
  endwhile()
  set(reach_${name} ${reach})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/allowlist.cmake)
set(allowed_entries)
if(DEFINED ALLOW)
  zox_read_allow_list("${ALLOW}" allowed_entries)
endif()
set(allowed_used)
set(allowed_count 0)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp"
  "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.inl")
list(SORT sources)
set(offences 0)
set(checked 0)
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  set(owner "${folder_${folder}}")
  if(NOT owner)
    message("src/${source}:1: the folder \"${folder}\" belongs to no library in CMakeLists.txt")
    math(EXPR offences "${offences} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/[^\">]*[\">]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
    get_filename_component(header_folder "${header}" DIRECTORY)
    set(target "${folder_${header_folder}}")
    if(NOT target AND line MATCHES "<")
      # A system header (<gtest/gtest.h>, <SDL2/SDL.h>): not ours to order.
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(problem "")
    if(NOT target)
      set(problem "${owner} includes \"${header}\", whose folder belongs to no library")
    elseif(NOT target IN_LIST reach_${owner})
      set(problem "${owner} includes \"${header}\" of ${target}, which it does not depend on")
    elseif(target STREQUAL owner AND DEFINED layer_${folder} AND DEFINED layer_${header_folder}
        AND layer_${header_folder} GREATER layer_${folder})
      set(problem "${folder} includes \"${header}\" of ${header_folder}, a layer above it in ${owner}")
    endif()
    if(problem STREQUAL "")
      continue()
    endif()
    # The line number only for an offence: count the lines before it.
    file(READ "${SOURCE_DIR}/${source}" text)
    string(FIND "${text}" "${line}" position)
    string(SUBSTRING "${text}" 0 ${position} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines number)
    math(EXPR number "${number} + 1")
    if("src/${source} ${header}" IN_LIST allowed_entries)
      list(APPEND allowed_used "src/${source} ${header}")
      math(EXPR allowed_count "${allowed_count} + 1")
      if(REPORT_ONLY)
        message("src/${source}:${number}: ${problem} (allowed)")
      endif()
      continue()
    endif()
    message("src/${source}:${number}: ${problem}")
    math(EXPR offences "${offences} + 1")
  endforeach()
endforeach()

math(EXPR upward "${offences} + ${allowed_count}")
if(REPORT_ONLY)
  message("checklayers: ${upward} include(s) point up or outside the library order, ${allowed_count} of them allowed")
  return()
endif()

# An entry left after its include went is struck off, so the list only shrinks.
foreach(entry IN LISTS allowed_entries)
  if(NOT entry IN_LIST allowed_used)
    message("${ALLOW}: \"${entry}\" is no longer an upward include: remove it from the list")
    math(EXPR offences "${offences} + 1")
  endif()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) point up or outside the library order")
endif()
list(LENGTH sources files)
message("checklayers: ${checked} includes in ${files} files point down the library order; ${allowed_count} upward allowed")
