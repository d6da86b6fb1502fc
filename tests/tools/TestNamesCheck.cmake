# Runs tools/checktestnames.cmake over a small tests tree: one folder's two
# files with names of their own pass, as do equal names in two folders (two
# programs); the same name in two files of one folder fails, whether both
# keep it in an anonymous namespace (they still meet in one batch) or one
# defines it outside, each place named by file and line.
#
# cmake -DCHECKER=... -DWORK=... -P TestNamesCheck.cmake
foreach(variable CHECKER WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "TestNamesCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

function(run_checker root out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTESTS_DIR=${root} -P ${CHECKER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(tree ${WORK}/testnames)
file(REMOVE_RECURSE ${tree})
# Laid out as the tests are: a multi-line call holding a lambda, text with
# brackets and braces, a helper whose default argument holds braces.
set(fixture "#include <vector>

namespace {

struct item_s {
	int id;
};

std::vector<int> Ids(std::vector<int> ids = {1, 2}) {
	return ids;
}

}

INSTANTIATE_TEST_SUITE_P(Cases, Items, ::testing::Values(1, 2), [](const auto& info) {
	return std::string(\"(({\");
});

TEST(Items, Count) {
	EXPECT_EQ(Ids().size(), 2u);
}
")
file(WRITE ${tree}/one/ATest.cpp "${fixture}")
string(REPLACE "item_s" "entry_s" own_name "${fixture}")
file(WRITE ${tree}/one/BTest.cpp "${own_name}")
file(WRITE ${tree}/two/CTest.cpp "struct item_s {\n\tint id;\n};\n")
file(WRITE ${tree}/three/DTest.cpp "struct item_s {\n\tint id;\n};\n")
run_checker(${tree} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Names kept apart were refused:\n${output}")
endif()

# Line 5 of BTest.cpp now defines item_s too, in its own anonymous namespace;
# line 3 of the next BTest.cpp defines the program's one item_s.
string(REPLACE "namespace {\n\nstruct item_s" "struct item_s" outside "${fixture}")
string(REPLACE "\n}\n\nINSTANTIATE" "\nINSTANTIATE" outside "${outside}")
set(text_anonymous "${fixture}")
set(line_anonymous 5)
set(text_outside "${outside}")
set(line_outside 3)
foreach(where anonymous outside)
  set(line ${line_${where}})
  file(WRITE ${tree}/one/BTest.cpp "${text_${where}}")
  run_checker(${tree} result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "A name defined in two files of one program (${where}) was let through:\n${output}")
  endif()
  foreach(expected
      "one/ATest.cpp:5: item_s is defined in 2 files of test_one"
      "one/BTest.cpp:${line}: item_s is defined in 2 files of test_one")
    string(FIND "${output}" "${expected}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "The checker's report (${where}) lacks \"${expected}\":\n${output}")
    endif()
  endforeach()
  string(FIND "${output}" "test_two" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "Names of two programs were taken for a clash:\n${output}")
  endif()
endforeach()
