# Runs tools/checkstaticinit.cmake on small programs, optimised and not:
# each shape a static object took to install something before main is
# named with the file and line of its definition (a constructor that calls
# a member defined further down, the instance further down still; a class
# of another unit whose constructor subscribes; a comma expression filling
# a hook table; a lambda giving the preprocessor its file hooks; a lazy
# singleton that subscribes, touched by a static object; an import table
# filled from a constructor; a subscription by name); what installs
# nothing before main (an object that chains itself into a list, the same
# installers called from main, a destructor that uninstalls) passes.
#
# cmake -DCHECKER=... -DCXX=... -DOBJDUMP=... -DADDR2LINE=... -DWORK=... -P StaticInitCheck.cmake
foreach(variable CHECKER CXX OBJDUMP ADDR2LINE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "StaticInitCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

set(root ${WORK}/staticinit)
file(REMOVE_RECURSE ${root})
# What the shapes call: the installers are defined in a unit of their own,
# so that the compiler keeps each call.
file(WRITE ${root}/installers.h "#pragma once
struct zoxDelegate {
\ttemplate <typename T>
\tvoid Register(const char* event, T* object, void (T::*)()) { Link(event, object); }
\ttemplate <typename T>
\tvoid RegisterByName(const char* event, T*, void (T::*)()) { CheckRegistration(event); }
\tvoid Link(const char* event, const void* object);
\tvoid CheckRegistration(const char* event);
};
zoxDelegate& Delegate();
struct drawHooks_s {
\tvoid (*draw)();
};
struct zoxConsoleDraw {
\tstatic void SetDrawHooks(const drawHooks_s& hooks);
};
void SetGameImports(const void* imports);
// As the engine declares it (its copy of the preprocessor links as C++).
void mcpp_setopencallback(void* (*open)(const char*));
void Draw();
")
file(WRITE ${root}/installers.cpp "#include \"installers.h\"
int g_calls = 0;
zoxDelegate& Delegate() {
\tstatic zoxDelegate delegate;
\treturn delegate;
}
void zoxDelegate::Link(const char*, const void*) { ++g_calls; }
void zoxDelegate::CheckRegistration(const char*) { ++g_calls; }
void zoxConsoleDraw::SetDrawHooks(const drawHooks_s&) { ++g_calls; }
void SetGameImports(const void*) { ++g_calls; }
void mcpp_setopencallback(void* (*)(const char*)) { ++g_calls; }
void Draw() { ++g_calls; }
")
# unit(bad|good name source): writes a unit; in a bad one "@" marks the line
# of the definition the checker must name ("name.cpp:line"), and is left out.
set(bad_files)
set(good_files)
set(bad_expected)
function(unit kind name source)
  string(FIND "${source}" "@" at)
  if(at GREATER -1)
    string(SUBSTRING "${source}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
    math(EXPR line "${line} + 1")
    set(bad_expected ${bad_expected} "${name}.cpp:${line}" PARENT_SCOPE)
    string(REPLACE "@" "" source "${source}")
  endif()
  file(WRITE ${root}/${name}.cpp "${source}")
  set(${kind}_files ${${kind}_files} ${root}/${name}.cpp PARENT_SCOPE)
endfunction()

unit(bad later "#include \"installers.h\"
namespace {
struct a_t {
\ta_t() { Install(); }
\tvoid Install();
\tvoid OnGameStart() {}
};
int g_between = 3;
@a_t s_a;
void a_t::Install() { Delegate().Register(\"OnGameStart\", this, &a_t::OnGameStart); }
}
")
unit(bad classdef "#include \"classdef.h\"
#include \"installers.h\"
zoxThing::zoxThing() { Delegate().Register(\"OnTick\", this, &zoxThing::OnTick); }
void zoxThing::OnTick() {}
")
unit(bad classuse "#include \"classdef.h\"
@zoxThing s_thing;
")
unit(bad comma "#include \"installers.h\"
namespace {
[[maybe_unused]] bool s_drawn =
@\t(zoxConsoleDraw::SetDrawHooks(drawHooks_s{&Draw}), true);
}
")
unit(bad lambda "#include \"installers.h\"
namespace {
void* Open(const char*) { return nullptr; }
}
const bool kHooked = [] {
\tmcpp_setopencallback(Open);
\treturn true;
@}();
")
unit(bad lazy "#include \"installers.h\"
namespace {
struct lazy_c {
\tlazy_c() { Delegate().Register(\"OnShutdown\", this, &lazy_c::OnShutdown); }
\tvoid OnShutdown() {}
};
lazy_c& Lazy() {
\tstatic lazy_c lazy;
\treturn lazy;
}
struct touch_t {
\ttouch_t() { Lazy(); }
@} s_touch;
}
")
unit(bad imports "#include \"installers.h\"
namespace {
struct imports_s {
\tvoid (*draw)();
};
const imports_s kImports = {&Draw};
struct fill_t {
\tfill_t() { SetGameImports(&kImports); }
};
@fill_t s_fill;
}
")
unit(bad byname "#include \"installers.h\"
namespace {
struct named_t {
\tnamed_t() { Delegate().RegisterByName(\"OnDraw\", this, &named_t::OnDraw); }
\tvoid OnDraw() {}
};
@named_t s_named;
}
")
unit(good listed "#include \"installers.h\"
struct zoxListed {
\texplicit zoxListed(const char* name) : m_szName(name), m_pNext(s_pHead) { s_pHead = this; }
\tconst char* m_szName;
\tzoxListed* m_pNext;
\tstatic zoxListed* s_pHead;
};
zoxListed* zoxListed::s_pHead = nullptr;
zoxListed g_volume(\"snd_volume\");
zoxListed g_gamma(\"r_gamma\");
")
unit(good uninstall "#include \"installers.h\"
namespace {
struct uninstall_t {
\t~uninstall_t() { zoxConsoleDraw::SetDrawHooks(drawHooks_s{nullptr}); }
} s_uninstall;
}
")
unit(good registered "#include \"installers.h\"
namespace {
struct game_t {
\tvoid OnGameStart() {}
} s_game;
void* Open(const char*) { return nullptr; }
}
void RegisterAll() {
\tDelegate().Register(\"OnGameStart\", &s_game, &game_t::OnGameStart);
\tzoxConsoleDraw::SetDrawHooks(drawHooks_s{&Draw});
\tmcpp_setopencallback(Open);
\tSetGameImports(nullptr);
}
")

file(WRITE ${root}/classdef.h "#pragma once
class zoxThing {
public:
\tzoxThing();
\tvoid OnTick();
};
")

function(build_and_check program flags main files out_result out_output)
  file(WRITE ${root}/${program}_main.cpp "${main}")
  execute_process(COMMAND ${CXX} -std=c++20 ${flags} ${files} ${root}/installers.cpp ${root}/${program}_main.cpp
    -o ${root}/${program} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} does not build:\n${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${root}/${program} -DOBJDUMP=${OBJDUMP} -DADDR2LINE=${ADDR2LINE}
    -DSOURCE_DIR=${root} -P ${CHECKER} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

list(LENGTH bad_expected bad_count)
foreach(flags "-O2;-g" "-O0;-g")
  build_and_check(bad "${flags}" "int main() { return 0; }\n" "${bad_files}" result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "the installers passed (${flags}):\n${output}")
  endif()
  foreach(expected ${bad_expected} "${bad_count} static objects install something before main")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the checker does not name \"${expected}\" (${flags}):\n${output}")
    endif()
  endforeach()
  # Naming each definition once however many calls it makes.
  string(REGEX MATCHALL "later\\.cpp:" named "${output}")
  list(LENGTH named times)
  if(NOT times EQUAL 1)
    message(FATAL_ERROR "one object named ${times} times (${flags}):\n${output}")
  endif()

  build_and_check(good "${flags}" "void RegisterAll();\nint main() {\n\tRegisterAll();\n\treturn 0;\n}\n"
    "${good_files}" result output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "what installs nothing before main was refused (${flags}):\n${output}")
  endif()
endforeach()
