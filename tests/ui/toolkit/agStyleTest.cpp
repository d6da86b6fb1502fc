/*
 * These tests parse style sheet text, load it into a sheet and resolve the values an object ends
 * up with from matching rules, its own style and its parents. The fixture owns one sheet, set up
 * after the toolkit and destroyed before it, and registers four classes that exist for their names
 * and nesting alone. A typical test loads a sheet, builds a small object tree, resolves some
 * objects and compares the colours as text. Loading again replaces the previous rules, so one test
 * can go through several sheets.
 */
#include "agToolkitFixture.h"

#include <string>

namespace {

using agtest::ToolkitTest;

// No operations and no extra instance data: rules match on the class hierarchy, so that is all
// these records need to supply.
ag_widget_class g_styleWidgetClass = {{"Agar(Widget)", sizeof(ag_object), {0, 0}, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}}, nullptr, nullptr, nullptr};
ag_widget_class g_styleBoxClass = {{"Agar(Widget:Box)", sizeof(ag_object), {0, 0}, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}}, nullptr, nullptr, nullptr};
ag_widget_class g_styleMenuBoxClass = {{"Agar(Widget:Box:ZoxMenuBox)", sizeof(ag_object), {0, 0}, nullptr, nullptr, nullptr,
	nullptr, nullptr, nullptr, {}}, nullptr, nullptr, nullptr};
ag_object_class g_windowClass = {"Agar(Window)", sizeof(ag_object), {0, 0}, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}};

class StyleTest : public ToolkitTest {
protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		// Superclasses before subclasses, because registration looks the superclass up.
		ASSERT_EQ(AG_RegisterClass(&g_styleWidgetClass), 0);
		ASSERT_EQ(AG_RegisterClass(&g_styleBoxClass), 0);
		ASSERT_EQ(AG_RegisterClass(&g_styleMenuBoxClass), 0);
		ASSERT_EQ(AG_RegisterClass(&g_windowClass), 0);
		AG_InitStyleSheet(&sheet, "test");
	}
	void TearDown() override {
		// Done before the base TearDown, while the toolkit the sheet was created under is still
		// up.
		AG_DestroyStyleSheet(&sheet);
		ToolkitTest::TearDown();
	}
	int Load(const char* text) {
		return AG_LoadStyleSheetFromCore(&sheet, text, std::strlen(text));
	}
	ag_style_sheet sheet;
};

TEST_F(StyleTest, ParserAcceptsTheSyntaxAndNamesTheLineOfEachMistake) {
	struct row_t {
		const char* text;
		const char* error; // null: accepted
		int rules;
	};
	// Each error names the line where the trouble is, counted from 1: "red" is on the second line
	// of its text and "12pt" on the third. An unterminated comment is reported at the line where
	// it opens.
	const row_t rows[] = {
		{"* { color: #ff0000; }", nullptr, 1},
		{"/* c */ AG_Box /* c */ { color: rgb(1, 2, 3); background-color: rgba(1,2,3,4) }\n#ok{font-size:90%;}",
			nullptr, 2},
		{"AG_Widget:AG_Box:* { font-family: fonts/Vera.ttf; font-weight: bold; font-size: 12px; }", nullptr, 1},
		{"* { line-color: #01020304; selection-color: #abcdef; disabled-color: #ABCDEF; }", nullptr, 1},
		{"", nullptr, 0},
		{"AG_Box {\n color: red;\n}", "line 2: bad colour \"red\"", 0},
		{"* { colour: #fff; }", "line 1: unknown attribute \"colour\"", 0},
		{"\n/* open", "line 2: unterminated comment", 0},
		{"* {\n color: #ffffff", "line 2: expected \";\"", 0},
		{"* { color: #ffffff;", "line 1: missing \"}\"", 0},
		{"* {\n\n font-size: 12pt; }", "line 3: bad font-size \"12pt\"", 0},
		{"AG_Box color: #fff; }", "line 1: expected \"{\"", 0},
		{"bad selector! { }", "line 1: bad selector \"bad selector!\"", 0},
		{"# { }", "line 1: bad selector", 0},
		{"* { font-weight: heavy; }", "line 1: bad font-weight", 0},
		{"* { color: rgb(256,0,0); }", "line 1: bad colour", 0},
		{"* { color: rgb(1,2); }", "line 1: bad colour", 0},
		{"* { color: #12345; }", "line 1: bad colour", 0},
		{"* { color ; }", "line 1: expected \":\"", 0},
		{"* { color: ; }", "line 1: empty value", 0},
		{"* { font-size: 0; }", nullptr, 1},
		{"* { font-size: 99999; }", "line 1: bad font-size", 0},
	};
	for (const row_t& row : rows) {
		// A new sheet for each row, so the rule count starts from zero and no row sees the rules
		// of another.
		ag_style_sheet parsed;
		AG_InitStyleSheet(&parsed, "parsed");
		const int result = AG_ParseStyleSheet(row.text, std::strlen(row.text), &parsed);
		if (!row.error) {
			EXPECT_EQ(result, 0) << row.text << ": " << AG_GetError();
			EXPECT_EQ(parsed.nRules, row.rules) << row.text;
		} else {
			EXPECT_EQ(result, -1) << row.text;
			EXPECT_NE(std::string(AG_GetError()).find(row.error), std::string::npos)
				<< row.text << ": got \"" << AG_GetError() << "\"";
			// A refused text leaves no rules behind, not even the complete ones before the
			// mistake.
			EXPECT_EQ(parsed.rules, nullptr);
		}
		AG_DestroyStyleSheet(&parsed);
	}
}

TEST_F(StyleTest, AFailedLoadKeepsTheSheetAsItWas) {
	ASSERT_EQ(Load("* { color: rgb(1,2,3); }"), 0);
	// The first rule here is valid and the second is not. Had the rules been put into the sheet as
	// they were parsed, the colour below would be 9,9,9.
	EXPECT_EQ(Load("* { color: rgb(9,9,9); }\n* { oops }"), -1);
	ag_object* obj = static_cast<ag_object*>(AG_ObjectNew(nullptr, "w", &g_styleWidgetClass));
	ag_style_values v;
	AG_StyleResolve(obj, &sheet, &v);
	EXPECT_EQ(Describe(v.color), "1,2,3,255");
	AG_ObjectDestroy(obj);
}

TEST_F(StyleTest, CascadeByClassNameOrderAndOwnStyleWithInheritance) {
	// Both AG_Window rules set the same attribute, so their order decides. "#inner" matches an
	// object by its name instead of its class.
	ASSERT_EQ(Load("* { color: rgb(1,1,1); font-size: 20; }\n"
				   "AG_Box { color: rgb(2,2,2); background-color: #102030; }\n"
				   "#inner { font-size: 50%; font-weight: bold; }\n"
				   "AG_Window { background-color: rgba(4,4,4,4); }\n"
				   "AG_Window { background-color: rgba(5,5,5,5); }\n"),
		0)
		<< AG_GetError();
	ag_object* window = static_cast<ag_object*>(AG_ObjectNew(nullptr, "win", &g_windowClass));
	ag_object* box = static_cast<ag_object*>(AG_ObjectNew(window, "box", &g_styleBoxClass));
	ag_object* menuBox = static_cast<ag_object*>(AG_ObjectNew(box, "inner", &g_styleMenuBoxClass));
	ag_object* leaf = static_cast<ag_object*>(AG_ObjectNew(menuBox, "leaf", &g_styleWidgetClass));
	ag_object* outside = static_cast<ag_object*>(AG_ObjectNew(window, "outside", &g_styleWidgetClass));
	// Set on the box alone. The menu box inside it does not get this colour, because the AG_Box
	// rule matches it directly and a matching rule goes before inheritance.
	AG_SetStyle(box, "color", "#070809");

	struct row_t {
		ag_object* obj;
		const char* color;
		const char* background;
		int fontSize;
		bool bold;
	};
	// The percentage applies to the size reached so far: "*" gives 20 and "#inner" halves it to
	// 10. The leaf is back at 20 because "*" matches it too, while its bold comes from the parent
	// since no rule sets the leaf's weight. Backgrounds no rule sets fall back to the default
	// 56,56,64.
	const row_t rows[] = {
		{window, "1,1,1,255", "5,5,5,5", 20, false},         // later rules win
		{box, "7,8,9,255", "16,32,48,255", 20, false},        // its own style beats the sheet
		{menuBox, "2,2,2,255", "16,32,48,255", 10, true},    // a subclass matches AG_Box; 50% of 20
		{leaf, "1,1,1,255", "56,56,64,255", 20, true},       // "*" sets colour and size; weight inherits
		{outside, "1,1,1,255", "56,56,64,255", 20, false},   // background never inherits
	};
	for (const row_t& row : rows) {
		ag_style_values v;
		AG_StyleResolve(row.obj, &sheet, &v);
		EXPECT_EQ(Describe(v.color), row.color) << row.obj->name;
		EXPECT_EQ(Describe(v.backgroundColor), row.background) << row.obj->name;
		EXPECT_EQ(v.fontSize, row.fontSize) << row.obj->name;
		EXPECT_EQ((v.fontFlags & AG_FONT_BOLD) != 0, row.bold) << row.obj->name;
		EXPECT_STREQ(v.fontFamily, "fonts/Vera.ttf") << row.obj->name;
	}

	// Colour inherits when no rule sets it.
	ASSERT_EQ(Load("AG_Box { color: rgb(3,3,3); }"), 0);
	ag_style_values v;
	// The new sheet has no "*" rule, so nothing matches the leaf and it takes the colour of the
	// menu box, which matches AG_Box as a subclass.
	AG_StyleResolve(leaf, &sheet, &v);
	EXPECT_EQ(Describe(v.color), "3,3,3,255") << "the menu box's colour reaches its child";
	// A bad value and an unknown attribute are both refused.
	EXPECT_EQ(AG_SetStyle(box, "font-size", "big"), -1);
	EXPECT_EQ(AG_SetStyle(box, "colour", "#000000"), -1);
	EXPECT_EQ(AG_SetStyle(box, "font-size", "90%"), 0);
	AG_StyleResolve(box, &sheet, &v);
	// 14 * 0.9 is 12.6, and the fraction is dropped.
	EXPECT_EQ(v.fontSize, 12) << "90% of the configured 14";
	// The other objects are all below the window and go with it.
	AG_ObjectDestroy(window);
}

TEST_F(StyleTest, DefaultSheetIsBuiltIn) {
	// This name selects the sheet compiled into the toolkit. Another name with the same beginning
	// is refused further down.
	ASSERT_EQ(AG_LoadStyleSheet(&sheet, "_agStyleDefault"), 0) << AG_GetError();
	ag_object* window = static_cast<ag_object*>(AG_ObjectNew(nullptr, "win", &g_windowClass));
	ag_object* widget = static_cast<ag_object*>(AG_ObjectNew(window, "w", &g_styleWidgetClass));
	ag_style_values v;
	AG_StyleResolve(widget, &sheet, &v);
	EXPECT_EQ(Describe(v.color), "255,255,255,255");
	EXPECT_EQ(Describe(v.disabledColor), "128,128,128,255");
	EXPECT_EQ(Describe(v.backgroundColor), "56,56,64,255");
	EXPECT_EQ(Describe(v.lineColor), "112,112,120,255");
	EXPECT_EQ(Describe(v.selectionColor), "0,96,32,255");
	AG_StyleResolve(window, &sheet, &v);
	// Windows have a rule of their own, with a partly transparent background: 224 is E0 in
	// hexadecimal.
	EXPECT_EQ(Describe(v.backgroundColor), "16,16,20,224");
	AG_ObjectDestroy(window);
	EXPECT_EQ(AG_LoadStyleSheet(&sheet, "_agStyleOther"), -1);
	EXPECT_EQ(AG_LoadStyleSheet(&sheet, "gui/missing.css"), -1);
	// Puts the text in the fixture's file table, so the loader finds it without touching the disk.
	agtest::Counters().files["gui/menu.css"] = "#title { font-size: 30; }";
	EXPECT_EQ(AG_LoadStyleSheet(&sheet, "gui/menu.css"), 0) << AG_GetError();
	// The built-in rules are gone, leaving just the one from the file.
	EXPECT_EQ(sheet.nRules, 1);
}

TEST_F(StyleTest, ColourShiftsClampEachChannelAndKeepAlpha) {
	struct row_t {
		AG_Color in;
		int delta;
		const char* out;
	};
	// The first two rows show shifts of 16 up and down, the last two 40. 250 + 40 stops at 255 and
	// 30 - 40 at 0, so a channel never wraps round. Alpha stays at 7.
	const row_t rows[] = {
		{{56, 56, 64, 255}, AG_SHIFT_RAISED, "72,72,80,255"},
		{{56, 56, 64, 255}, AG_SHIFT_SUNK, "40,40,48,255"},
		{{250, 10, 128, 7}, AG_SHIFT_HIGH, "255,50,168,7"},
		{{30, 10, 128, 7}, AG_SHIFT_LOW, "0,0,88,7"},
	};
	for (const row_t& row : rows) {
		EXPECT_EQ(Describe(AG_ColorShift(row.in, row.delta)), row.out);
	}
}

}
