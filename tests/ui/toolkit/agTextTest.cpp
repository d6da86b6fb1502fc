/*
 * Exercises the toolkit's text side: opening and caching fonts, decoding UTF-8, measuring and
 * rendering strings, and naming keys. A TextTest case starts the whole GUI on a staged face and
 * works with the default font, while the start test stages nothing at first so that it can watch
 * the start fail. Expected widths are built from glyph advances instead of fixed pixel counts. The
 * current font and colour are shared state, so a case that switches to another font or colour does
 * it between a push and a pop.
 */
#include "agToolkitFixture.h"

#include <string>
#include <vector>

namespace {

using agtest::Counters;
using agtest::ToolkitTest;

class TextTest : public ToolkitTest {
protected:
	// The base set-up installs the hooks that StartGUI loads the face through, so it runs first. A
	// fatal failure here keeps the test body from running, which is why the cases use font
	// unchecked.
	void SetUp() override {
		ToolkitTest::SetUp();
		StartGUI();
		font = agDefaultFont;
		ASSERT_NE(font, nullptr);
	}
	// Looks the glyph up under a pushed text state, so the answer is for the default font whatever
	// font is current. The call also warms the glyph cache. It hides the fixture's Advance, which
	// moves the clock. Without a glyph it gives -1.
	int Advance(AG_Char ch) {
		AG_PushTextState();
		AG_TextFont(font);
		ag_glyph* glyph = AG_TextRenderGlyph(ch);
		AG_PopTextState();
		return glyph ? glyph->advance : -1;
	}
	// Borrowed from agDefaultFont without taking a reference, so a case must not release it.
	ag_font* font = nullptr;
};

TEST_F(TextTest, DefaultFontComesFromTheConfigurationThroughTheFileHook) {
	EXPECT_STREQ(font->face, "fonts/Vera.ttf");
	EXPECT_EQ(font->size, 14);
	// The descent is negative, so subtracting it adds the depth below the baseline: an ascent of
	// 13 and a descent of -3 would make 16.
	EXPECT_EQ(font->height, font->ascent - font->descent);
	EXPECT_GT(font->ascent, 0);
	EXPECT_LT(font->descent, 0);
	EXPECT_GE(font->lineskip, font->height);
	EXPECT_EQ(Counters().fileLoads, 1);
	EXPECT_GT(Counters().freetypeAllocs, 0) << "FreeType allocates through the toolkit's hooks";
}

TEST_F(TextTest, TextSizeMeasuresLinesAndReplacesBadBytes) {
	const int a = Advance('A');
	const int replacement = Advance(0xfffd);
	ASSERT_GT(a, 0);
	struct row_t {
		const char* text;
		int w;
		int h;
	};
	// The width is that of the widest line, and each newline adds one lineskip, even a trailing
	// one: "A\n" is as wide as "A" but two lines high. A tab counts as four spaces, and a lead
	// byte with no continuation as one replacement glyph.
	const row_t rows[] = {
		{"", 0, font->height},
		{"A", a, font->height},
		{"AA", 2 * a, font->height},
		{"AA\nA", 2 * a, font->height + font->lineskip},
		{"A\n", a, font->height + font->lineskip},
		{"\t", 4 * Advance(' '), font->height},
		{"\xff", replacement, font->height},
		{"A\xc3", a + replacement, font->height},
	};
	// Taken after the table is built, because its Advance calls have by then rendered every glyph
	// the rows need.
	const long allocsBefore = Counters().allocs;
	for (const row_t& row : rows) {
		// Starting at -1 keeps an output that was never written from passing as the empty string's
		// width of 0.
		int w = -1, h = -1;
		AG_TextSize(row.text, &w, &h);
		EXPECT_EQ(w, row.w) << '"' << row.text << '"';
		EXPECT_EQ(h, row.h) << '"' << row.text << '"';
	}
	EXPECT_EQ(Counters().allocs, allocsBefore) << "measuring short text with warm glyphs allocates nothing";
	// Long text takes the heap path and measures the same.
	const std::string longText(300, 'A');
	int w = 0;
	AG_TextSize(longText.c_str(), &w, nullptr);
	EXPECT_EQ(w, 300 * a);
}

// A bad run gives one U+FFFD and decoding resumes at the first byte outside it, so E2 82 followed
// by 'x' keeps the 'x'. In a good one the payload bits join up: E2 82 AC is 0x2000 + 0x80 + 0x2c =
// 0x20ac.
TEST_F(TextTest, UTF8ImportTurnsEveryBadSequenceIntoOneReplacement) {
	struct row_t {
		const char* text;
		std::vector<AG_Char> expected;
	};
	const row_t rows[] = {
		{"Az", {'A', 'z'}},
		{"\xc3\xa9", {0xe9}},
		{"\xe2\x82\xac!", {0x20ac, '!'}},
		{"\xf0\x9f\x98\x80", {0x1f600}},
		{"\xc3", {0xfffd}},
		{"\xc0\xaf", {0xfffd}},         // overlong
		{"\xed\xa0\x80", {0xfffd}},     // surrogate
		{"\x80x", {0xfffd, 'x'}},       // stray continuation
		{"\xe2\x82x", {0xfffd, 'x'}},   // cut short
		{"\xf4\x90\x80\x80", {0xfffd}}, // above U+10FFFF
	};
	for (const row_t& row : rows) {
		AG_Char* ucs = AG_ImportUnicode(row.text);
		// The length leaves out the terminator, so the vectors compare characters only. The
		// returned array belongs to the caller; without the AG_Free the teardown's count of live
		// blocks would not reach zero.
		std::vector<AG_Char> got(ucs, ucs + AG_UCS4Length(ucs));
		AG_Free(ucs);
		EXPECT_EQ(got, row.expected) << row.text;
	}
}

TEST_F(TextTest, RenderedTextHasTheMeasuredSizeColourAndScaledCoverage) {
	AG_PushTextState();
	// With alpha 128 a fully covered pixel should come out at 128 and not 255, which sets the
	// upper bound checked below.
	AG_TextColor(AG_Color{10, 200, 30, 128});
	AG_Surface* s = AG_TextRender("Ag");
	AG_PopTextState();
	ASSERT_NE(s, nullptr) << AG_GetError();
	int w, h;
	// Only the colour was changed above, so measuring after the pop still uses the same font.
	AG_TextSize("Ag", &w, &h);
	EXPECT_EQ(s->w, w);
	EXPECT_EQ(s->h, h);
	int maxAlpha = 0;
	bool belowBaseline = false;
	bool colourKept = true;
	for (int y = 0; y < s->h; ++y) {
		for (int x = 0; x < s->w; ++x) {
			const AG_Color c = AG_SurfaceGetColor(s, x, y);
			maxAlpha = std::max<int>(maxAlpha, c.a);
			// Pixels with zero alpha are checked as well: the colour has to fill the surface even
			// where there is no ink.
			colourKept = colourKept && c.r == 10 && c.g == 200 && c.b == 30;
			// Rows count down from the top of the line, so row number ascent is the first one
			// below the baseline.
			if (c.a && y >= font->ascent) {
				belowBaseline = true;
			}
		}
	}
	EXPECT_TRUE(colourKept) << "every pixel carries the text colour";
	EXPECT_GT(maxAlpha, 100);
	EXPECT_LE(maxAlpha, 128) << "coverage scaled by the colour's alpha";
	EXPECT_TRUE(belowBaseline) << "the descender of g lies under the baseline at the ascent";
	AG_SurfaceFree(s);

	AG_Char text[] = {'A', 0};
	AG_Surface* fromUcs = AG_TextRenderUCS4(text);
	ASSERT_NE(fromUcs, nullptr);
	EXPECT_EQ(fromUcs->w, Advance('A'));
	AG_SurfaceFree(fromUcs);
}

// Adds up the alpha of the whole surface. For text drawn in opaque white this equals the ink's
// coverage, so clipped ink shows up as a smaller sum.
long CoverageSum(const AG_Surface* s) {
	long sum = 0;
	for (int y = 0; y < s->h; ++y) {
		for (int x = 0; x < s->w; ++x) {
			sum += AG_SurfaceGetColor(s, x, y).a;
		}
	}
	return sum;
}

TEST_F(TextTest, NoInkIsCutOffByTheMeasuredBox) {
	// Rendered alone at full alpha, a glyph's ink must all land in the
	// surface: its coverage sum equals the glyph's own.
	struct row_t {
		unsigned flags;
		AG_Char ch;
	};
	const row_t rows[] = {{0, 'A'}, {0, 'j'}, {0, 'f'}, {AG_FONT_OBLIQUE, 'W'}, {AG_FONT_OBLIQUE, 'l'},
		{AG_FONT_BOLD, 'M'}, {AG_FONT_BOLD | AG_FONT_OBLIQUE, 'y'}};
	for (const row_t& row : rows) {
		// Each round's reference goes back through AG_UnusedFont at the end. The glyph is used
		// only before that, since dropping the last reference destroys the font.
		ag_font* styled = AG_FetchFont("fonts/Vera.ttf", 20, static_cast<int>(row.flags));
		ASSERT_NE(styled, nullptr) << AG_GetError();
		AG_PushTextState();
		AG_TextFont(styled);
		AG_TextColor(AG_Color{255, 255, 255, 255});
		const AG_Char text[] = {row.ch, 0};
		AG_Surface* s = AG_TextRenderUCS4(text);
		// Must stay ahead of the pop, or the glyph would come from the default font and not the
		// styled one.
		ag_glyph* glyph = AG_TextRenderGlyph(row.ch);
		AG_PopTextState();
		ASSERT_NE(s, nullptr);
		ASSERT_NE(glyph, nullptr);
		long expected = 0;
		for (int i = 0; i < glyph->bitmapW * glyph->bitmapH; ++i) {
			expected += glyph->coverage[i];
		}
		EXPECT_GT(expected, 0);
		EXPECT_EQ(CoverageSum(s), expected) << "flags " << row.flags << " '" << char(row.ch) << "'";
		// With a negative bitmapLeft the ink begins left of the glyph's origin, so its own cell is
		// not required to hold all of it. The rendered text surface still is.
		if (glyph->bitmapLeft >= 0) {
			EXPECT_EQ(CoverageSum(glyph->su), expected) << "glyph cell, flags " << row.flags << " '" << char(row.ch) << "'";
		}
		AG_SurfaceFree(s);
		AG_UnusedFont(styled);
	}
}

TEST_F(TextTest, GlyphsAreCachedCellsOfTheFontHeight) {
	AG_TextFont(font);
	ag_glyph* first = AG_TextRenderGlyph('W');
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(AG_TextRenderGlyph('W'), first);
	EXPECT_GE(first->su->w, first->advance);
	EXPECT_EQ(first->su->h, font->height);
	EXPECT_EQ(first->texture, 0u);
	int covered = 0;
	for (int y = 0; y < first->su->h; ++y) {
		for (int x = 0; x < first->su->w; ++x) {
			// Adds 1 for each inked pixel; a blank cell would pass the size checks above but not
			// this one.
			covered += AG_SurfaceGetColor(first->su, x, y).a > 0;
		}
	}
	EXPECT_GT(covered, 10);
}

TEST_F(TextTest, FontCacheCountsReferencesAndSharesTheFaceSource) {
	ag_font* again = AG_FetchFont("fonts/Vera.ttf", 14, 0);
	EXPECT_EQ(again, font);
	// The default font holds one reference and the fetch adds the second.
	EXPECT_EQ(font->nRefs, 2);
	EXPECT_EQ(AG_FindFont("fonts/Vera.ttf", 14, 0), font);
	EXPECT_EQ(font->nRefs, 2) << "finding takes no reference";
	AG_UnusedFont(again);

	int px = 0;
	// 90% of 14 is 12.6, and the fraction is dropped to give 12.
	ASSERT_EQ(AG_ParseFontSize("90%", font->size, &px), 0);
	ag_font* smaller = AG_FetchFont("fonts/Vera.ttf", px, 0);
	ASSERT_NE(smaller, nullptr) << AG_GetError();
	EXPECT_EQ(smaller->size, 12);
	EXPECT_EQ(smaller->source, font->source) << "one copy of the face's bytes";
	EXPECT_EQ(Counters().fileLoads, 1) << "the face is not read again";
	EXPECT_LT(smaller->height, font->height);
	ag_font* bold = AG_FetchFont("fonts/Vera.ttf", 14, AG_FONT_BOLD);
	ASSERT_NE(bold, nullptr);
	AG_PushTextState();
	AG_TextFont(bold);
	int boldW = 0;
	AG_TextSize("WWW", &boldW, nullptr);
	AG_PopTextState();
	int plainW = 0;
	AG_TextSize("WWW", &plainW, nullptr);
	EXPECT_GT(boldW, plainW);
	AG_UnusedFont(bold);
	AG_UnusedFont(smaller);
	EXPECT_EQ(AG_FindFont("fonts/Vera.ttf", 12, 0), nullptr) << "the last reference destroys a cached font";
	// No such file is staged, so the load hook fails and its message names the path.
	EXPECT_EQ(AG_FetchFont("fonts/Missing.ttf", 12, 0), nullptr);
	EXPECT_NE(std::string(AG_GetError()).find("fonts/Missing.ttf"), std::string::npos) << AG_GetError();
}

TEST_F(TextTest, FontsOpenedFromBorrowedBytesLeaveThemToTheCaller) {
	const std::string bytes = agtest::ReadWholeFile(agtest::VeraPath());
	ag_font* borrowed = static_cast<ag_font*>(AG_ObjectNew(nullptr, "menu face", &agFontClass));
	// Size, source and sourceSize have to be filled in before the open, which reads the face from
	// this memory and not through the file hook.
	borrowed->size = 20;
	borrowed->source = bytes.data();
	borrowed->sourceSize = bytes.size();
	ASSERT_EQ(AG_TTFOpenFont(borrowed), 0) << AG_GetError();
	EXPECT_STREQ(borrowed->face, "menu face") << "named after its object";
	AG_InsertFont(borrowed);
	AG_FontRef(borrowed);
	// No file is staged under this name, so the fetch can succeed only by sharing the inserted
	// font's bytes at another size.
	ag_font* otherSize = AG_FetchFont("menu face", 10, 0);
	ASSERT_NE(otherSize, nullptr) << AG_GetError();
	EXPECT_EQ(otherSize->source, bytes.data());
	AG_UnusedFont(otherSize);
	AG_UnusedFont(borrowed); // never frees `bytes`; ASan would see it

	ag_font* broken = static_cast<ag_font*>(AG_ObjectNew(nullptr, "broken", &agFontClass));
	const char junk[] = "not a font at all";
	broken->source = junk;
	broken->sourceSize = sizeof(junk);
	broken->size = 12;
	EXPECT_EQ(AG_TTFOpenFont(broken), -1);
	broken->size = 0;
	EXPECT_EQ(AG_TTFOpenFont(broken), -1);
	// This font never entered the cache, so it is destroyed directly. A failed open leaves the
	// object fit for another try and for destruction.
	AG_ObjectDestroy(broken);
}

TEST_F(TextTest, KeyNamesCoverEveryKeyRange) {
	struct row_t {
		int key;
		const char* name;
	};
	// Letter keys use the lower-case codes but have upper-case names, so 97 is "A" and 65 has
	// none. Buttons start at 369, which puts button 31 at 400 and leaves 368 and 401 just outside.
	// An unknown key gives an empty string, not null.
	const row_t rows[] = {
		{8, "Backspace"}, {9, "Tab"}, {13, "Return"}, {19, "Pause"}, {27, "Escape"}, {32, "Space"}, {49, "1"},
		{64, "@"}, {91, "["}, {97, "A"}, {122, "Z"}, {127, "Delete"}, {256, "Keypad 0"}, {261, "Keypad 5"},
		{269, "Keypad -"}, {270, "Keypad +"}, {271, "Keypad Enter"}, {273, "Up"}, {280, "Page Up"},
		{281, "Page Down"}, {282, "F1"}, {293, "F12"}, {300, "Num Lock"}, {304, "Left Shift"}, {306, "Left Ctrl"},
		{308, "Left Alt"}, {355, "Print"}, {369, "Button 0"}, {400, "Button 31"}, {0, ""}, {65, ""}, {368, ""},
		{401, ""}, {-1, ""},
	};
	for (const row_t& row : rows) {
		EXPECT_STREQ(AG_LookupKeyName(row.key), row.name) << row.key;
	}
}

class TextStartTest : public ToolkitTest {};

TEST_F(TextStartTest, GUIStartFailsWithoutTheDefaultFont) {
	ASSERT_EQ(AG_InitGUIGlobals(), 0);
	EXPECT_EQ(AG_InitGUI(), -1);
	EXPECT_NE(std::string(AG_GetError()).find("fonts/Vera.ttf"), std::string::npos) << AG_GetError();
	// The face name is read when the GUI starts, so changing it lets a second AG_InitGUI succeed
	// without repeating AG_InitGUIGlobals.
	AG_SetString(agConfig, "font.face", "fonts/Other.ttf");
	Counters().files["fonts/Other.ttf"] = agtest::ReadWholeFile(agtest::VeraPath());
	EXPECT_EQ(AG_InitGUI(), 0) << AG_GetError();
	EXPECT_STREQ(agDefaultFont->face, "fonts/Other.ttf");
}

}
