# Build helpers shared by every subsystem.

set(ZOX_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

# Options every engine target compiles with.
add_library(zox_options INTERFACE)
target_compile_options(zox_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(zox_options INTERFACE ${ZOX_SOURCE_ROOT})
if(ZOX_SANITIZE STREQUAL "address")
  target_compile_options(zox_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zox_options INTERFACE -fsanitize=address,undefined)
elseif(ZOX_SANITIZE STREQUAL "thread")
  target_compile_options(zox_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zox_options INTERFACE -fsanitize=thread)
elseif(NOT ZOX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZOX_SANITIZE must be empty, address or thread")
endif()

# zox_add_library(name DIRS folder... [DEPS target...])
# One static library per subsystem; its sources are every .cpp/.h directly in the
# listed folders under src/, so adding a unit needs no edit here.
function(zox_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS
      ${ZOX_SOURCE_ROOT}/${dir}/*.cpp ${ZOX_SOURCE_ROOT}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  # A subsystem whose folders hold no code yet is an interface target, so that
  # the libraries above it can already name it.
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zox_options ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PUBLIC zox_options ${ARG_DEPS})
endfunction()

# zox_add_tests(LABEL label DIRS folder... LIBS target...)
# One test program per *Test.cpp under tests/<folder>, labelled with its subsystem.
function(zox_add_tests)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;LIBS" ${ARGN})
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*Test.cpp)
    foreach(source ${found})
      get_filename_component(unit ${source} NAME_WE)
      string(REGEX REPLACE "Test$" "" unit ${unit})
      set(target test_${unit})
      add_executable(${target} ${source})
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} zox_test_support GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${target}
        TEST_PREFIX "${unit}."
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${ARG_LABEL})
    endforeach()
  endforeach()
endfunction()
