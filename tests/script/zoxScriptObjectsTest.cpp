// The script vocabulary, one script per family: each computes values with the
// bound types and leaves them in globals, which the test checks against the
// native types' own answers.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxDict.h"
#include "geometry/zoxPlane.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "script/zoxScriptObjects.h"
#include "script/zoxScriptTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one script per family of bound types and compares the globals it leaves with what the
// native types answer for the same input. RunScript boots the text as the core module and calls
// its run(); Get then reads a global by name and must be given its exact C++ type. Comparing with
// native results keeps the tests independent of formatting and rounding details. Scripts that must
// not compile go through CallExternalScript, and failures that end the program run in a child
// process.
class ScriptObjects : public ScriptTest {
protected:
	// Boots with source as the core module and runs its "void run(void)".
	void RunScript(const std::string& source) {
		Boot(source);
		ASSERT_TRUE(Run("void run(void)")) << "run() is missing";
	}
	template <typename T>
	const T& Get(const char* name) {
		// A missing global is recorded as a failure, yet the caller still gets a valid reference
		// and the remaining checks go on. The fallback is static because a reference to it is
		// returned.
		T* value = Global<T>(name);
		EXPECT_NE(value, nullptr) << name;
		static T none{};
		return value ? *value : none;
	}
};

// Compares each component with the tolerance of EXPECT_FLOAT_EQ, a few units in the last place, so
// a result that took a slightly different rounding still passes.
void ExpectVec(const zoxVec3& actual, const zoxVec3& expected, const char* what) {
	EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
	EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
	EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

// The sign counts here: q and -q describe the same rotation but are not accepted as equal.
void ExpectQuat(const zoxQuat& actual, const zoxQuat& expected, const char* what) {
	EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
	EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
	EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
	EXPECT_FLOAT_EQ(actual.w, expected.w) << what;
}

TEST_F(ScriptObjects, StringsJoinConvertCompareAndIndex) {
	RunScript(
		"zStr joined; zStr upper; zStr lower; zStr appended; int atoi; float atof; uint hash; int8 second;\n"
		"bool same; bool differentCase; zStr copied;\n"
		"void run(void) {\n"
		"\tzStr a = \"abc\";\n"
		"\tjoined = a + \"Def\" + 7 + true + 1.5f;\n"
		"\tupper = \"MiXed\"; upper.ToUpper();\n"
		"\tlower = \"MiXed\"; lower.ToLower();\n"
		"\tappended += \"x\"; appended += false; appended += a;\n"
		"\tatoi = zStr(\"42\").Atoi(); atof = zStr(\"2.5\").Atof(); hash = zStr(\"key\").Hash();\n"
		"\tsecond = a[1];\n"
		"\tsame = a == \"abc\"; differentCase = a == \"ABC\";\n"
		"\tzStr source = \"kept\"; copied = zStr(source); source = \"changed\";\n"
		"}\n");
	// Built with the native operators in the same order, so the test does not spell out how a bool
	// or a float turns into text.
	EXPECT_EQ(Get<zoxStr>("joined"), zoxStr("abcDef") + 7 + true + 1.5f);
	EXPECT_EQ(Get<zoxStr>("upper"), "MIXED");
	EXPECT_EQ(Get<zoxStr>("lower"), "mixed");
	zoxStr appended;
	appended += "x";
	appended += false;
	appended += "abc";
	EXPECT_EQ(Get<zoxStr>("appended"), appended);
	EXPECT_EQ(Get<int>("atoi"), 42);
	EXPECT_FLOAT_EQ(Get<float>("atof"), 2.5f);
	EXPECT_EQ(Get<uint32_t>("hash"), zoxStr::Hash("key"));
	// Indices start at 0, so a[1] of "abc" is 'b'.
	EXPECT_EQ(Get<int8_t>("second"), 'b');
	EXPECT_TRUE(Get<bool>("same"));
	EXPECT_FALSE(Get<bool>("differentCase")) << "equality is case-sensitive";
	// The source was assigned "changed" after the copy was taken; the copy must not follow it.
	EXPECT_EQ(Get<zoxStr>("copied"), "kept");
}

TEST_F(ScriptObjects, IndexingPastAStringIsAScriptException) {
	// "ab" has the indices 0 and 1, so 2 is the first one past the end. The exception rises in
	// main and ends the program, hence the child process.
	EXPECT_EXIT(
		{
			ScriptExitApp app;
			zoxPlatform::cApp = &app;
			Boot("void main(void) {\n\tzStr a = \"ab\";\n\tint8 c = a[2];\n}\n");
		},
		::testing::ExitedWithCode(42), "Exception: Index out of range");
}

TEST_F(ScriptObjects, ARefusedRegistrationEndsTheProgramNamingIt) {
	EXPECT_EXIT(
		{
			ScriptExitApp app;
			zoxPlatform::cApp = &app;
			Boot("void main(void) {}\n");
			// Registering the strings a second time is refused by the engine.
			zoxScriptObjString::Init(g_cScriptManagerLocal.Engine());
		},
		::testing::ExitedWithCode(42), "Unable to register zStr with the script engine");
}

TEST_F(ScriptObjects, AppPrintsVerbatimAndReadsSettings) {
	// Set before the script runs, since VideoWidth and VideoHeight are read while run() executes.
	m_app.m_iWidth = 800;
	m_app.m_iHeight = 600;
	RunScript(
		"bool found; zStr value = \"untouched\"; bool missing; zStr missingValue = \"untouched\";\n"
		"int width; int height;\n"
		"void run(void) {\n"
		"\tApp.Print(\"100% %s done\");\n"
		"\tApp.Warning(\"careful %d\");\n"
		"\tfound = App.GetCvarValue(\"developer\", value);\n"
		"\tmissing = App.GetCvarValue(\"no_such_setting\", missingValue);\n"
		"\twidth = App.VideoWidth(); height = App.VideoHeight();\n"
		"}\n");
	// The percent signs come through untouched, which shows that script text is not used as a
	// format string; with "%s" and no argument that would be undefined behaviour.
	EXPECT_NE(Printed().find("100% %s done\n"), std::string::npos) << Printed();
	EXPECT_NE(Warnings().find("careful %d"), std::string::npos) << Warnings();
	EXPECT_TRUE(Get<bool>("found"));
	EXPECT_EQ(Get<zoxStr>("value"), developer.GetString());
	EXPECT_FALSE(Get<bool>("missing"));
	// The out string itself is the engine's fresh value, copied back after the call.
	EXPECT_EQ(Get<int>("width"), 800);
	EXPECT_EQ(Get<int>("height"), 600);
}

TEST_F(ScriptObjects, VectorsAndQuaternionsComeBackByValue) {
	RunScript(
		"zVec3 sum; zVec3 difference; zVec3 cross; zVec3 scaled; zVec3 halved; zVec3 lerped; zVec3 negated;\n"
		"zVec3 inPlace; zVec3 indexed; zVec3 rotated; zVec3 made; float dot; float distance; float component; zStr text;\n"
		"zQuat identity; zQuat angleAxis; zQuat angleVector; zQuat product; zQuat fromVector;\n"
		"void run(void) {\n"
		"\tzVec3 a(1, 2, 3); zVec3 b(4, -5, 6);\n"
		"\tsum = a + b; difference = a - b; cross = a.Cross(b); scaled = a * 2.0f; halved = b / 2.0f;\n"
		"\tconst zVec3 fixed = a; lerped = fixed.Lerp(b, 0.25f); inPlace = a; inPlace.Lerp(b, 0.25f); negated = -a; dot = a.Dot(b); distance = a.Distance(b);\n"
		"\tindexed = a; indexed[1] = 9.0f; component = b[2];\n"
		"\ttext = a.ToString();\n"
		"\tmade.Set(7, 8, 9); made *= 0.5f;\n"
		"\tangleAxis = zQuat(1.0f, 0.0f, 0.0f, 2.0f);\n"
		"\tangleVector = zQuat(0.5f, zVec3(1, 0, 0));\n"
		"\tproduct = angleAxis * angleVector;\n"
		"\trotated = a * angleVector;\n"
		"\tfromVector = b.ToQuat();\n"
		"}\n");
	// The vectors are constant, so a.Lerp below cannot change a. The same native answer therefore
	// serves both script forms: the call on a constant, which returns the result, and the call on
	// a variable, which is changed in place.
	const zoxVec3 a(1, 2, 3), b(4, -5, 6);
	ExpectVec(Get<zoxVec3>("sum"), a + b, "sum");
	ExpectVec(Get<zoxVec3>("difference"), a - b, "difference");
	ExpectVec(Get<zoxVec3>("cross"), a.Cross(b), "cross");
	ExpectVec(Get<zoxVec3>("scaled"), a * 2.0f, "scaled");
	ExpectVec(Get<zoxVec3>("halved"), b / 2.0f, "halved");
	ExpectVec(Get<zoxVec3>("lerped"), a.Lerp(b, 0.25f), "Lerp of a constant vector answers a new one");
	ExpectVec(Get<zoxVec3>("inPlace"), a.Lerp(b, 0.25f), "Lerp of a variable changes it");
	ExpectVec(Get<zoxVec3>("negated"), -a, "negated");
	// The index must hand out a reference and not a copy; otherwise the 9 would be lost and y
	// would still be 2.
	ExpectVec(Get<zoxVec3>("indexed"), zoxVec3(1, 9, 3), "a component assigned through the index");
	// Set gives (7, 8, 9), and halving in place gives (3.5, 4, 4.5).
	ExpectVec(Get<zoxVec3>("made"), zoxVec3(3.5f, 4, 4.5f), "Set then scale in place");
	EXPECT_FLOAT_EQ(Get<float>("dot"), a.Dot(b));
	EXPECT_FLOAT_EQ(Get<float>("distance"), a.Distance(b));
	EXPECT_FLOAT_EQ(Get<float>("component"), 6.0f);
	EXPECT_EQ(Get<zoxStr>("text"), a.ToString());
	const zoxQuat angleAxis = zoxQuat::FromAngleAxis(1.0f, 0.0f, 0.0f, 2.0f);
	const zoxQuat angleVector(0.5f, zoxVec3(1, 0, 0));
	// Pins down the native result before it is used to judge the script. The half angle is 0.5, so
	// z is 2 * sin(0.5), about 0.959, and w is cos(0.5), about 0.878. With a normalised axis z
	// would be about 0.479.
	ExpectQuat(angleAxis, zoxQuat(0, 0, 2.0f * std::sin(0.5f), std::cos(0.5f)), "the axis is not normalised");
	// The script never assigns identity, so this reads what the default constructor leaves.
	ExpectQuat(Get<zoxQuat>("identity"), zoxQuat(0, 0, 0, 1), "default quaternion");
	ExpectQuat(Get<zoxQuat>("angleAxis"), angleAxis, "angle and axis components");
	ExpectQuat(Get<zoxQuat>("angleVector"), angleVector, "angle and axis vector");
	ExpectQuat(Get<zoxQuat>("product"), angleAxis * angleVector, "product");
	ExpectVec(Get<zoxVec3>("rotated"), a * angleVector, "vector times quaternion");
	ExpectQuat(Get<zoxQuat>("fromVector"), b.ToQuat(), "ToQuat");
}

TEST_F(ScriptObjects, AnglesNormaliseAndPlanesTestSides) {
	RunScript(
		"float angle; float sum; float diff; int back; int on; int front; int backValue; int onValue;\n"
		"zPlane throughPoints; float distance; zVec3 normal;\n"
		"void run(void) {\n"
		"\tzAngle a(4.0f); angle = a;\n"
		"\tzAngle b = a + zAngle(3.0f); sum = b;\n"
		"\tdiff = a.Diff(1.0f);\n"
		"\tzPlane p(zVec3(0, 0, 1), zVec3(0, 0, 5));\n"
		"\tback = p.PointOnSide(zVec3(0, 0, 0)); on = p.PointOnSide(zVec3(3, 4, 5));\n"
		"\tfront = p.PointOnSide(zVec3(0, 0, 9));\n"
		"\tbackValue = PSIDE_BACK; onValue = PSIDE_ON;\n"
		"\tthroughPoints = zPlane(zVec3(0, 0, 2), zVec3(1, 0, 2), zVec3(1, 1, 2));\n"
		"\tdistance = throughPoints.Distance(zVec3(5, 5, 7));\n"
		"\tnormal = p.Normal(); p.Normal().x = 4.0f;\n"
		"}\n");
	// The expected angles come from zoxAngle itself, so the test holds for whatever range it
	// normalises to. The sum, 4 + 3, checks that the result of the addition is treated the same
	// way.
	EXPECT_FLOAT_EQ(Get<float>("angle"), static_cast<float>(zoxAngle(4.0f)));
	EXPECT_FLOAT_EQ(Get<float>("sum"), static_cast<float>(zoxAngle(4.0f) + zoxAngle(3.0f)));
	EXPECT_FLOAT_EQ(Get<float>("diff"), zoxAngle(4.0f).Diff(1.0f));
	// The plane has its normal along z and passes through z = 5. Of the points tested, z = 0 lies
	// behind, z = 5 on it and z = 9 in front; the 3 and 4 of the middle point make no difference.
	const zoxPlane plane(zoxVec3(0, 0, 1), zoxVec3(0, 0, 5));
	EXPECT_EQ(Get<int>("back"), plane.PointOnSide(zoxVec3(0, 0, 0)));
	EXPECT_EQ(Get<int>("on"), plane.PointOnSide(zoxVec3(3, 4, 5)));
	EXPECT_EQ(Get<int>("front"), plane.PointOnSide(zoxVec3(0, 0, 9)));
	// Ties the constants scripts see to the values the function really returns, so the two cannot
	// drift apart.
	EXPECT_EQ(Get<int>("backValue"), Get<int>("back")) << "PSIDE_BACK is the side test's answer behind the plane";
	EXPECT_EQ(Get<int>("onValue"), Get<int>("on")) << "PSIDE_ON is the side test's answer on the plane";
	// The three points share z = 2, so the point at z = 7 is 5 away. The sign depends on the order
	// of the points, which is why the native plane supplies the expected value.
	const zoxPlane through(zoxVec3(0, 0, 2), zoxVec3(1, 0, 2), zoxVec3(1, 1, 2));
	EXPECT_FLOAT_EQ(Get<zoxPlane>("throughPoints").d, through.d);
	EXPECT_FLOAT_EQ(Get<float>("distance"), through.Distance(zoxVec3(5, 5, 7)));
	// The script copied the normal into the global before it wrote 4 to p.Normal().x, so that
	// write must not show here.
	ExpectVec(Get<zoxVec3>("normal"), zoxVec3(0, 0, 1), "normal");
}

TEST_F(ScriptObjects, MathFunctionsAndReadOnlyConstants) {
	RunScript(
		"float sine; float root; float pi; zVec3 zero; float clamped; float lerp; int absolute; float power;\n"
		"void run(void) {\n"
		"\tsine = Math::Sin(0.5f); root = Math::Sqrt(16.0f); pi = Math::pi; zero = Math::vecZero;\n"
		"\tclamped = Math::Clamp(7.0f, 0.0f, 2.0f); lerp = Math::Lerp(2.0f, 4.0f, 0.25f);\n"
		"\tabsolute = Math::Abs(-5); power = Math::Pow(2.0f, 10.0f);\n"
		"}\n");
	EXPECT_FLOAT_EQ(Get<float>("sine"), zoxMath::Sin(0.5f));
	EXPECT_FLOAT_EQ(Get<float>("root"), zoxMath::Sqrt(16.0f));
	EXPECT_FLOAT_EQ(Get<float>("pi"), 3.1415927f);
	ExpectVec(Get<zoxVec3>("zero"), zoxVec3(0, 0, 0), "vecZero");
	// 7 lies above the range 0 to 2 and is cut to its upper end.
	EXPECT_FLOAT_EQ(Get<float>("clamped"), 2.0f);
	EXPECT_FLOAT_EQ(Get<float>("lerp"), zoxMath::Lerp(2.0f, 4.0f, 0.25f));
	EXPECT_EQ(Get<int>("absolute"), 5);
	EXPECT_FLOAT_EQ(Get<float>("power"), 1024.0f);

	// Assigning to a constant is a compile error; callfile reports it.
	struct case_s {
		const char* file;
		const char* text;
	};
	// Three ways to write to a constant: a plain float, a whole vector, and a single component,
	// which would slip through if only assignment to the whole object were refused.
	const case_s cases[] = {
		{"pi.txt", "void go(void) { Math::pi = 3.0f; }\n"},
		{"zero.txt", "void go(void) { Math::vecZero = zVec3(1, 1, 1); }\n"},
		{"zeroX.txt", "void go(void) { Math::vecZero.x = 1.0f; }\n"},
	};
	for (const case_s& c : cases) {
		WriteOutside(std::string("game/") + c.file, c.text);
		// Without this the warning from the row before would satisfy the check for the next one.
		m_prints.clear();
		g_cScriptManagerLocal.CallExternalScript(c.file, "void go(void)");
		// A file that fails to compile yields no function to find, so this warning stands for the
		// compile error. Had the assignment been accepted, go() would have been found and run.
		EXPECT_NE(Warnings().find("No function declared as void go(void)"), std::string::npos)
			<< c.file << " built: " << Warnings();
	}
	// vecZero is shared with the native code, so a write from a script would have changed it for
	// the whole program.
	EXPECT_FLOAT_EQ(zoxVec3::vecZero.x, 0.0f);
}

TEST_F(ScriptObjects, DictionariesAndDefinitionEntries) {
	// The second entry is never read by name; it is there so that EntryCount has more than one to
	// count.
	Mount("defs.zpf", {{"defs/things.txt", "thing\n{\n\tspeed 3.5\n\tname \"Bolt\"\n}\nother { a 1 }\n"}});
	RunScript(
		"zDict dict; float f; int i; bool b; zStr s; zVec3 v; bool missing; float fallback; bool hasKey;\n"
		"bool copyEmptied; float speed; zStr name; uint entries; bool noEntry;\n"
		"void run(void) {\n"
		"\tdict.Add(\"f\", \"2.5\"); dict.Add(\"i\", \"7\"); dict.Add(\"b\", \"1\"); dict.Add(\"s\", \"text\");\n"
		"\tdict.Add(\"v\", \"1 2 3\"); dict.SetValue(\"s\", \"changed\");\n"
		"\tdict.GetFloat(\"f\", f); dict.GetInt(\"i\", i); dict.GetBool(\"b\", b); dict.GetString(\"s\", s);\n"
		"\tdict.GetVector(\"v\", v); missing = dict.GetFloat(\"nope\", fallback, 4.5f);\n"
		"\tzDict copy = dict; copy.Empty(); copyEmptied = !copy.HasKey(\"f\"); hasKey = dict.HasKey(\"f\");\n"
		"\tzDefManager defs; defs.LoadFile(\"defs/things.txt\"); entries = defs.EntryCount();\n"
		"\tzDictMem@ thing = defs.GetEntry(\"thing\");\n"
		"\tthing.GetFloat(\"speed\", speed); thing.GetString(\"name\", name);\n"
		"\tnoEntry = defs.GetEntry(\"none\") is null;\n"
		"}\n");
	EXPECT_FLOAT_EQ(Get<float>("f"), 2.5f);
	EXPECT_EQ(Get<int>("i"), 7);
	EXPECT_TRUE(Get<bool>("b"));
	// SetValue replaced the text stored by Add under the same key. The count of five further down
	// confirms that it did not add a second "s".
	EXPECT_EQ(Get<zoxStr>("s"), "changed");
	ExpectVec(Get<zoxVec3>("v"), zoxVec3(1, 2, 3), "GetVector");
	// A missing key answers false but still fills the out value with the given default, here 4.5.
	EXPECT_FALSE(Get<bool>("missing"));
	EXPECT_FLOAT_EQ(Get<float>("fallback"), 4.5f);
	EXPECT_TRUE(Get<bool>("copyEmptied"));
	EXPECT_TRUE(Get<bool>("hasKey")) << "emptying a copy leaves the original";
	EXPECT_EQ(Get<zoxDict>("dict").Count(), 5u);
	EXPECT_EQ(Get<uint32_t>("entries"), 2u);
	EXPECT_FLOAT_EQ(Get<float>("speed"), 3.5f);
	EXPECT_EQ(Get<zoxStr>("name"), "Bolt");
	// An unknown name gives a null handle, which the script can test with "is null".
	EXPECT_TRUE(Get<bool>("noEntry"));
}

TEST_F(ScriptObjects, SelectionListsChooseOneOfTheirItems) {
	RunScript(
		"float chosen; uint count; int fromEmpty = -1; uint copied;\n"
		"void run(void) {\n"
		"\tzSelectionListFloat list; list.AddItem(0.5f, 1); list.AddItem(2.5f, 3);\n"
		"\tchosen = list.Select(true); count = list.GetNumEntries();\n"
		"\tzSelectionListFloat other; other = list; copied = other.GetNumEntries();\n"
		"\tzSelectionListInt empty; fromEmpty = empty.Select(false);\n"
		"\tlist.Reset(); count += list.GetNumEntries();\n"
		"}\n");
	// Either item may come up, so the test accepts both and does not depend on the random draw.
	const float chosen = Get<float>("chosen");
	EXPECT_TRUE(chosen == 0.5f || chosen == 2.5f) << chosen;
	// The script adds the count after Reset to the first one: 2 + 0. The copy was taken before
	// Reset and keeps its own two items.
	EXPECT_EQ(Get<uint32_t>("count"), 2u) << "two items, then none after Reset";
	EXPECT_EQ(Get<uint32_t>("copied"), 2u);
	// The global starts at -1, so 0 can only come from Select on the empty list.
	EXPECT_EQ(Get<int>("fromEmpty"), 0) << "an empty list answers its default item";
}

}  // namespace
