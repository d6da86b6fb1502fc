/*
 * Checks the named variables of an object, which may be bound to outside storage, hold their own
 * value or be computed by a function. Setting writes through to the storage and getting converts
 * to the type asked for, so most cases set through one side and look at the other. The last case
 * adds polling, where a timer on the fake clock compares a variable and reports changes to a
 * redraw hook. Bound storage is local to a case while the object lives until TearDown, so a
 * binding must not be read after the body returns.
 */
#include "agToolkitFixture.h"

#include <cstring>
#include <vector>

namespace {

using agtest::ToolkitTest;

class VariableTest : public ToolkitTest {
protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		obj = static_cast<ag_object*>(AG_ObjectNew(nullptr, "widget", &agObjectClass));
	}
	void TearDown() override {
		AG_ObjectDestroy(obj);
		ToolkitTest::TearDown();
	}
	ag_object* obj = nullptr;
};

TEST_F(VariableTest, BindingsWriteThroughTruncatedToTheirWidth) {
	// The storage is a 32-bit word; each row binds its own width of it.
	struct row_t {
		const char* what;
		// A lambda without captures converts to a plain function pointer, which lets each row
		// carry its own kind of binding.
		ag_variable* (*bind)(ag_object* obj, uint32_t* storage);
		uint32_t initial;
		int set;
		uint32_t stored; // the word after AG_SetInt
		int read;        // AG_GetInt after it
	};
	// Bits outside the bound width or mask must survive. 300 is 0x12c, so a byte keeps 0x2c, which
	// is 44; 70000 is 0x11170, so 16 bits keep 0x1170, which is 4464. The narrow rows expect the
	// low byte at the word's address, as on little-endian machines. Setting a flag to 7 ORs in the
	// whole mask, 0x1 to 0x31, and it reads back as 1.
	const row_t rows[] = {
		{"int", [](ag_object* o, uint32_t* s) { return AG_BindInt(o, "v", reinterpret_cast<int*>(s)); }, 0, -5,
			0xfffffffbu, -5},
		{"uint8 keeps the low byte only",
			[](ag_object* o, uint32_t* s) { return AG_BindUint8(o, "v", reinterpret_cast<uint8_t*>(s)); }, 0xaabbcc00u,
			300, 0xaabbcc2cu, 44},
		{"uint16", [](ag_object* o, uint32_t* s) { return AG_BindUint16(o, "v", reinterpret_cast<uint16_t*>(s)); },
			0xaabb0000u, 70000, 0xaabb1170u, 4464},
		{"uint32", [](ag_object* o, uint32_t* s) { return AG_BindUint32(o, "v", s); }, 0, -1, 0xffffffffu, -1},
		{"flag sets every bit of its mask",
			[](ag_object* o, uint32_t* s) { return AG_BindFlag(o, "v", reinterpret_cast<unsigned*>(s), 0x30u); }, 0x1u,
			7, 0x31u, 1},
		{"flag cleared by zero",
			[](ag_object* o, uint32_t* s) { return AG_BindFlag(o, "v", reinterpret_cast<unsigned*>(s), 0x30u); },
			0x31u, 0, 0x1u, 0},
		{"flag8 stays in its byte",
			[](ag_object* o, uint32_t* s) {
				return AG_BindFlag8(o, "v", reinterpret_cast<uint8_t*>(s), static_cast<uint8_t>(0x81));
			},
			0xff000000u, 1, 0xff000081u, 1},
		{"flag16", [](ag_object* o, uint32_t* s) { return AG_BindFlag16(o, "v", reinterpret_cast<uint16_t*>(s), 0x8000); },
			0xffff0000u, 1, 0xffff8000u, 1},
		{"flag32", [](ag_object* o, uint32_t* s) { return AG_BindFlag32(o, "v", s, 0x80000000u); }, 0x1u, 1,
			0x80000001u, 1},
	};
	for (const row_t& row : rows) {
		uint32_t storage = row.initial;
		row.bind(obj, &storage);
		AG_SetInt(obj, "v", row.set);
		EXPECT_EQ(storage, row.stored) << row.what;
		EXPECT_EQ(AG_GetInt(obj, "v"), row.read) << row.what;
		// Drops the binding before storage goes out of scope, leaving the name free for the next
		// row.
		AG_Unset(obj, "v");
	}
}

TEST_F(VariableTest, FlagsReadSetWhenAnyBitOfTheMaskIs) {
	struct row_t {
		uint32_t storage;
		uint32_t mask;
		int read;
	};
	// The result is 0 or 1, not the masked bits: 0x4 & 0x6 is 4 but reads as 1.
	const row_t rows[] = {{0x0, 0x6, 0}, {0x2, 0x6, 1}, {0x4, 0x6, 1}, {0x9, 0x6, 0}};
	for (const row_t& row : rows) {
		uint32_t storage = row.storage;
		AG_BindFlag32(obj, "state", &storage, row.mask);
		EXPECT_EQ(AG_GetInt(obj, "state"), row.read) << std::hex << row.storage << " & " << row.mask;
	}
}

TEST_F(VariableTest, ValuesConvertBetweenKindsAndMissingOnesReadZero) {
	float level = 0.0f;
	AG_BindFloat(obj, "level", &level);
	AG_SetInt(obj, "level", 3);
	EXPECT_FLOAT_EQ(level, 3.0f);
	AG_SetFloat(obj, "level", 2.75f);
	EXPECT_EQ(AG_GetInt(obj, "level"), 2);

	int state = 0;
	AG_BindInt(obj, "state", &state);
	// Conversion cuts toward zero, so -1.9 becomes -1 and not -2, just as 2.75 became 2 above.
	AG_SetFloat(obj, "state", -1.9f);
	EXPECT_EQ(state, -1);

	// Rebinding moves the variable to the new storage.
	uint8_t other = 0;
	AG_BindUint8(obj, "state", &other);
	AG_SetInt(obj, "state", 1);
	EXPECT_EQ(other, 1);
	EXPECT_EQ(state, -1);

	AG_SetUint32(obj, "zoxRHISurfaceShade", 0xff00ff80u);
	EXPECT_EQ(AG_GetUint32(obj, "zoxRHISurfaceShade"), 0xff00ff80u);
	EXPECT_EQ(AG_GetInt(obj, "zoxRHISurfaceShadowed"), 0);
	// Asked after the read above, so it also shows that reading a missing name does not create it.
	EXPECT_FALSE(AG_Defined(obj, "zoxRHISurfaceShadowed"));
	AG_SetPointer(obj, "zoxUIMenuControl", obj);
	EXPECT_EQ(AG_GetPointer(obj, "zoxUIMenuControl"), obj);
	EXPECT_EQ(AG_GetInt(obj, "zoxUIMenuControl"), 0) << "a pointer does not read as a number";
	EXPECT_EQ(AG_GetPointer(obj, "state"), nullptr);
	AG_SetInt(obj, "zoxUIMenuControl", 5);
	EXPECT_EQ(AG_GetInt(obj, "zoxUIMenuControl"), 5) << "setting another kind replaces the pointer";
	AG_SetString(obj, "font.face", "fonts/Vera.ttf");
	// The new value points into the variable's own old string, so the old one must not be released
	// before it is copied.
	AG_SetString(obj, "font.face", AG_GetStringP(obj, "font.face"));
	EXPECT_STREQ(AG_GetStringP(obj, "font.face"), "fonts/Vera.ttf") << "a string set from itself";
}

int g_fnCalls = 0;
int ItemState(AG_Event* event) {
	++g_fnCalls;
	EXPECT_EQ(AG_SELF(), AG_PTR(1)) << "argument 0 is the object, then the bound ones";
	// Argument 2 is the bound 3, which makes each read 30.
	return AG_INT(2) * 10;
}

TEST_F(VariableTest, FunctionVariablesAreCalledWithTheirArgumentsOnEachRead) {
	g_fnCalls = 0;
	AG_SetIntFn(obj, "state", ItemState, "%p,%i", obj, 3);
	EXPECT_EQ(AG_GetInt(obj, "state"), 30);
	EXPECT_EQ(AG_GetInt(obj, "state"), 30);
	EXPECT_EQ(g_fnCalls, 2);
	// Replaces the function, so the read after it must leave the call count at 2.
	AG_SetInt(obj, "state", 1);
	EXPECT_EQ(AG_GetInt(obj, "state"), 1) << "setting a value ends the function";
	EXPECT_EQ(g_fnCalls, 2);
}

std::vector<ag_object*> g_redrawn;
void Redraw(ag_object* obj) {
	g_redrawn.push_back(obj);
}

TEST_F(VariableTest, RedrawOnChangePollsAtItsInterval) {
	g_redrawn.clear();
	AG_SetRedrawFunc(Redraw);
	int value = 0;
	AG_BindInt(obj, "value", &value);
	AG_RedrawOnChange(obj, 100, "value");
	value = 5;
	// The first poll is due at 100. The next step reaches it and sees 0 become 5; the 300 ms after
	// that hold three more polls with nothing new.
	Advance(95);
	EXPECT_TRUE(g_redrawn.empty()) << "polled only every 100 ms";
	Advance(5);
	ASSERT_EQ(g_redrawn.size(), 1u);
	EXPECT_EQ(g_redrawn[0], obj);
	Advance(300);
	EXPECT_EQ(g_redrawn.size(), 1u) << "an unchanged value asks for nothing";
	// Changed before the polling is stopped with interval 0, so a poll left running would record a
	// second redraw.
	value = 6;
	AG_RedrawOnChange(obj, 0, "value");
	Advance(300);
	EXPECT_EQ(g_redrawn.size(), 1u) << "stopped";
	EXPECT_FALSE(AG_TimersRunning());
	// Leaves a poll armed on purpose: destroying the object in TearDown has to release it, or the
	// live count would show it.
	AG_RedrawOnChange(obj, 100, "value"); // freed with the object
	AG_SetRedrawFunc(nullptr);
}

}
