# Build helpers shared by every subsystem.

set(ZOX_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

# Options every engine target compiles with.
add_library(zox_options INTERFACE)
target_compile_options(zox_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(zox_options INTERFACE ${ZOX_SOURCE_ROOT})
if(ZOX_SANITIZE STREQUAL "address")
  # AngelScript keeps its stack 4-byte aligned, so script locals of engine types
  # (zStr, zDict, ref) may sit off an 8-byte boundary: harmless on x86-64, but
  # UBSan's alignment check would stop every script that holds one.
  # float-cast-overflow is not part of "undefined": a float too large for the
  # integer it is cast to is undefined all the same, and x86 quietly makes it INT_MIN.
  target_compile_options(zox_options INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=alignment -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(zox_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
elseif(ZOX_SANITIZE STREQUAL "thread")
  # The lock-free queue's header orders with bare fences, which TSan cannot
  # follow; the compiler's notice of that would stop a WERROR=1 build.
  target_compile_options(zox_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  target_link_options(zox_options INTERFACE -fsanitize=thread)
elseif(NOT ZOX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZOX_SANITIZE must be empty, address or thread")
endif()
if(ZOX_BUILD_FUZZERS)
  # The libraries carry the fuzzer's coverage and the sanitizers too, not only the targets.
  target_compile_options(zox_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(zox_options INTERFACE -fsanitize=address,undefined)
endif()

# Libraries link as ordinary archives: a program takes the objects it
# reaches. What a library must install before it is used (a back end behind
# an interface, the hooks a lower layer calls) is done by its registration
# call (zox_add_library's REGISTER), made from start-up: every program (the
# game, tests, tools, benchmarks, fuzz replays) calls zox::RegisterLinked()
# (framework/zoxRegisterLinked.h), which the build writes for it from the
# libraries it links, lowest first: one list for all. The test Layers.TheGameLinksEveryUnitThatInitialisesItself
# checks that no unit with a static constructor of the game's libraries is
# left out of the game, so that nothing depends on a whole-archive link.

function(zox_split_deps engine_out other_out)
  set(engine)
  set(other)
  foreach(item ${ARGN})
    if(item MATCHES "^zox_")
      list(APPEND engine ${item})
    else()
      list(APPEND other ${item})
    endif()
  endforeach()
  set(${engine_out} ${engine} PARENT_SCOPE)
  set(${other_out} ${other} PARENT_SCOPE)
endfunction()

# Every engine library reachable from the given ones, each once.
function(zox_engine_closure out)
  set(result)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST result)
      continue()
    endif()
    list(APPEND result ${item})
    get_property(deps GLOBAL PROPERTY ZOX_ENGINE_DEPS_${item})
    list(APPEND pending ${deps})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# zox_link_engine(target lib...): links a program with the engine libraries
# it needs and their outside dependencies, and gives it zox::RegisterLinked(),
# the registration calls of every library it links, in the order the
# libraries are declared.
function(zox_link_engine target)
  zox_split_deps(engine other ${ARGN})
  target_link_libraries(${target} PRIVATE ${engine} ${other})
  zox_engine_closure(closure ${engine})
  get_property(declared GLOBAL PROPERTY ZOX_REGISTERING_LIBRARIES)
  set(includes "")
  set(calls "")
  foreach(library ${declared})
    if(library IN_LIST closure)
      get_property(function GLOBAL PROPERTY ZOX_REGISTER_FUNCTION_${library})
      get_property(header GLOBAL PROPERTY ZOX_REGISTER_HEADER_${library})
      string(APPEND includes "#include \"${header}\"\n")
      string(APPEND calls "\t${function}();\n")
    endif()
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/registration/${target}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "// Written by the build (zox_link_engine): the registration calls of the
// libraries ${target} links, lowest first.
#include \"framework/zoxRegisterLinked.h\"
${includes}
void zox::RegisterLinked() {
${calls}}
")
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# zox_add_library(name DIRS|LAYERS folder... [DEPS target...] [SEPARATE_UNITS])
# One static library per subsystem; its sources are every .cpp directly in the
# listed folders under src/, so adding a unit needs no edit here. LAYERS lists
# the folders from the lowest up: the layers check (tools/checklayers.cmake)
# holds each folder's includes to itself and the folders before it.
# SEPARATE_UNITS: each source compiled on its own, for a library whose units
# share names of their own (the toolkit's widgets name their handlers alike).
# REGISTER function header: the library's registration call (see above), a
# function of no arguments declared in header.
function(zox_add_library name)
  cmake_parse_arguments(ARG "SEPARATE_UNITS" "" "DIRS;LAYERS;DEPS;REGISTER" ${ARGN})
  if(ARG_REGISTER)
    list(GET ARG_REGISTER 0 function)
    list(GET ARG_REGISTER 1 header)
    set_property(GLOBAL APPEND PROPERTY ZOX_REGISTERING_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY ZOX_REGISTER_FUNCTION_${name} ${function})
    set_property(GLOBAL PROPERTY ZOX_REGISTER_HEADER_${name} ${header})
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS} ${ARG_LAYERS})
    file(GLOB found CONFIGURE_DEPENDS ${ZOX_SOURCE_ROOT}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  zox_split_deps(engine other ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZOX_ENGINE_DEPS_${name} ${engine})
  if(NOT sources)
    # A subsystem whose folders hold no code yet: the libraries above can already name it.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zox_options ${engine} ${other})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # Sources compiled in batches: most of a unit's time goes to parsing the
  # headers it shares with its neighbours.
  set(unity ${ZOX_UNITY_BUILD})
  if(ARG_SEPARATE_UNITS)
    set(unity OFF)
  endif()
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX
    UNITY_BUILD ${unity} UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ZOX_UNITY_BATCH})
  target_link_libraries(${name} PUBLIC zox_options ${engine} ${other})
endfunction()

# zox_add_tests(LABEL label DIRS folder... LIBS target...)
# One test program per folder under tests/, built from every *Test.cpp in it:
# test_<folder>, slashes as underscores (tests/game/level: test_game_level).
# A program per source linked the whole engine once per unit, and most of the
# build went on linking and on parsing GoogleTest again in every source, so the
# programs share a precompiled header and carry line tables only as debug
# information. Every source a program takes is recorded, so that tests/ can
# refuse a test source no program builds.
#
# CTest runs each program whole, as one test named after the program, unless
# EACH is given (tests that each start the game and must have a process, and
# a long run of their own, to themselves), its folder is among APART (a
# program not yet shown to pass whole: some of its tests still leave a
# window, a device or the UI layer to the next one), or
# ZOX_TEST_EACH is on: then each test is an entry of its own. A failing
# test's name and output show in the program's output either way.
function(zox_add_tests)
  cmake_parse_arguments(ARG "EACH" "LABEL;TIMEOUT" "DIRS;LIBS;APART" ${ARGN})
  # TIMEOUT: seconds a test of these programs may take, for runs that wait
  # out minutes of the program's own on purpose; otherwise the run's own.
  set(timeout_properties)
  if(ARG_TIMEOUT)
    set(timeout_properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*Test.cpp)
    if(NOT found)
      message(FATAL_ERROR "zox_add_tests: tests/${dir} holds no *Test.cpp")
    endif()
    string(REPLACE "/" "_" target "test_${dir}")
    add_executable(${target} ${found} $<TARGET_OBJECTS:zox_test_message_box> $<TARGET_OBJECTS:zox_test_main>)
    target_link_libraries(${target} PRIVATE zox_test_support GTest::gmock)
    target_compile_definitions(${target} PRIVATE ZOX_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
    target_compile_options(${target} PRIVATE ${ZOX_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM zox_test_pch)
    # Batched like the libraries: a test source's own code is small beside
    # the GoogleTest and game templates it instantiates.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${ZOX_UNITY_TESTS} UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ZOX_UNITY_BATCH})
    if(ZOX_UNITY_TESTS)
      # A batch includes its sources, and GCC takes an included file's test
      # fixtures in anonymous namespaces for a header's.
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    zox_link_engine(${target} ${ARG_LIBS} ${ZOX_TEST_SUPPORT_LIBS})
    set_property(GLOBAL APPEND PROPERTY ZOX_BUILT_TEST_SOURCES ${found})
    # Each run (and the listing of its tests) under the test guard.
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${ZOX_TEST_GUARD})
    add_dependencies(${target} zoxtestguard)
    if(ARG_EACH OR ZOX_TEST_EACH OR dir IN_LIST ARG_APART)
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${ARG_LABEL} ${timeout_properties})
    else()
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} ${timeout_properties})
    endif()
  endforeach()
endfunction()
