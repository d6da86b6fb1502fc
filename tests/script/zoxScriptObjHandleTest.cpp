// `ref`: a handle to any reference type; equality and casts.
#include "script/zoxScriptTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Checks the script type ref by letting scripts compare, cast, copy and clear handles, then
// reading the answers from globals. Script classes and an application type, the dictionary entry,
// go through the same handle. Boot compiles the script, and Run must succeed before the globals
// mean anything.
class ScriptRef : public ScriptTest {};

TEST_F(ScriptRef, HandlesCompareAndCastByTheHeldObjectsType) {
	Mount("defs.zpf", {{"defs/things.txt", "thing { a 1 }\n"}});
	Boot(
		"interface IShape {}\n"
		"class Shape : IShape { int sides = 3; }\n"
		"class Other {}\n"
		"bool sameHandles; bool handleAndObject; bool differentObjects; bool emptyIsNull;\n"
		"bool backToClass; bool toInterface; bool toUnrelated; bool appToOther; bool appToItself;\n"
		"bool copyHolds; bool clearedIsNull; int sides;\n"
		"void main(void) {}\n"
		"void run(void) {\n"
		"\tShape s; Shape t;\n"
		"\tref@ a = s; ref@ b = s; ref@ c = t; ref@ empty;\n"
		"\tsameHandles = a is b; handleAndObject = a is s; differentObjects = a is c; emptyIsNull = empty is null;\n"
		"\tShape@ back = cast<Shape>(a); backToClass = back is s; sides = back.sides;\n"
		"\ttoInterface = cast<IShape>(a) is s;\n"
		"\ttoUnrelated = cast<Other>(a) is null;\n"
		"\tzDefManager defs; defs.LoadFile(\"defs/things.txt\");\n"
		"\tref@ app = defs.GetEntry(\"thing\");\n"
		"\tappToOther = cast<Shape>(app) is null;\n"
		"\tappToItself = cast<zDictMem>(app) is defs.GetEntry(\"thing\");\n"
		"\tref@ copy = a; copyHolds = copy is s;\n"
		"\t@a = null; clearedIsNull = a is null;\n"
		"}\n");
	// A cast to a type the held object does not have must give null, not an exception; an
	// exception would stop run() halfway and leave the later flags unset.
	ASSERT_TRUE(Run("void run(void)"));
	struct case_s {
		const char* name;
		bool expected;
	};
	const case_s cases[] = {
		{"sameHandles", true},
		{"handleAndObject", true},
		{"differentObjects", false},
		{"emptyIsNull", true},
		{"backToClass", true},
		{"toInterface", true},
		{"toUnrelated", true},
		{"appToOther", true},
		{"appToItself", true},
		{"copyHolds", true},
		{"clearedIsNull", true},
	};
	for (const case_s& c : cases) {
		bool* value = Global<bool>(c.name);
		ASSERT_NE(value, nullptr) << c.name;
		EXPECT_EQ(*value, c.expected) << c.name;
	}
	EXPECT_EQ(*Global<int>("sides"), 3);
}

TEST_F(ScriptRef, AHandleKeepsItsObjectAliveAfterTheLastOtherHandleGoes) {
	Boot(
		"class Box { int value = 5; }\n"
		"ref@ kept; int value;\n"
		"void store(void) { Box b; @kept = b; }\n"
		"void read(void) { Box@ b = cast<Box>(kept); value = b is null ? -1 : b.value; @kept = null; }\n");
	// The local Box handle goes when store returns, so from here on kept alone holds the object
	// between two separate calls.
	ASSERT_TRUE(Run("void store(void)"));
	ASSERT_TRUE(Run("void read(void)"));
	// 5 is the member's initial value; -1 would mean that the cast found no Box.
	EXPECT_EQ(*Global<int>("value"), 5);
}

}  // namespace
