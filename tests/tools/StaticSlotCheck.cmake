# Runs tools/checkstaticslots.cmake over a small source folder: each of the
# installer shapes (a comma expression, a call, a lambda run at once, a
# struct whose constructor runs) is named with its file; what runs nothing
# at start-up (a record worked out while compiling, an object of a type
# that chains itself, a struct with a destructor only, a struct inside a
# function, a plain constant) passes.
#
# cmake -DCHECKER=... -DWORK=... -P StaticSlotCheck.cmake
foreach(variable CHECKER WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "StaticSlotCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

set(root ${WORK}/staticinit)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/bad/comma.cpp "namespace {\n[[maybe_unused]] bool s_installed =\n\t(slots.first = &First, true);\n}\n")
file(WRITE ${root}/bad/call.cpp "const bool s_hinted = SetHint(\"a\", \"1\");\n")
file(WRITE ${root}/bad/lambda.cpp "const bool IMPORTS_FILLED = [] {\n\tslots.second = &Second;\n\treturn true;\n}();\n")
file(WRITE ${root}/bad/record.cpp "table_s g_table = [] {\n\ttable_s t = {};\n\tt.open = &Open;\n\treturn t;\n}();\n")
file(WRITE ${root}/bad/ctor.h "struct install_t {\n\tinstall_t() {\n\t\tservice = &s_local;\n\t}\n} s_install;\n")
file(WRITE ${root}/good/fine.cpp "constinit table_s g_table = [] {\n\ttable_s t = {};\n\treturn t;\n}();
zoxCvar g_volume(\"snd_volume\", 0, \"1\", \"volume\");
const bool kOn = true;
bool g_said = false;
struct uninstall_t {
\t~uninstall_t() { service = nullptr; }
} s_uninstall;
void F() {
\tstruct local_t {
\t\tlocal_t() { x = 1; }
\t} local;
}
")

function(run_checker folder out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${folder} -P ${CHECKER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

run_checker(${root}/bad result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the installers passed:\n${output}")
endif()
foreach(expected "bad/comma.cpp: [[maybe_unused]] bool s_installed =" "bad/call.cpp: const bool s_hinted"
    "bad/lambda.cpp: const bool IMPORTS_FILLED = []" "bad/record.cpp: table_s g_table = [] {"
    "bad/ctor.h: struct install_t {" "5 objects run code at static start-up")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the checker does not say \"${expected}\":\n${output}")
  endif()
endforeach()

run_checker(${root}/good result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "what runs nothing at start-up was refused:\n${output}")
endif()
