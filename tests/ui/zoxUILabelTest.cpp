// AG_ZoxLabel and the widget frame without a device: the class record and
// its registration, the constructor's font and flags, the UTF-8 conversion,
// size requests with paddings, refused allocations and which setters ask
// for a redraw. Its drawn pixels are checked in zoxUIWidgetsGLTest.cpp.
#include "zoxUIWidgetFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zoxuitest::WidgetTest;

// Exercises the label in two settings. Labels with a null parent are created, measured and given
// sizes directly, then destroyed by the test; labels put in a window's box also go through layout,
// drawing and the window's dirty mark. Expected text sizes come from the label's own font rather
// than from fixed pixel numbers, so the tests hold whatever the glyph measures are. Several tests
// reuse one label for all their cases, which also shows that nothing of an earlier case sticks.
class zoxUILabelTest : public WidgetTest {};

TEST_F(zoxUILabelTest, ClassRecordFollowsTheWidgetFrame) {
	EXPECT_STREQ(agZoxLabelClass.pvt.hier, "AG_Widget:AG_ZoxLabel");
	EXPECT_EQ(agZoxLabelClass.version.major, 0u);
	EXPECT_EQ(agZoxLabelClass.version.minor, 0u);
	EXPECT_EQ(agZoxLabelClass.Reset, nullptr);
	EXPECT_EQ(agZoxLabelClass.Load, nullptr);
	EXPECT_EQ(agZoxLabelClass.Save, nullptr);
	EXPECT_EQ(agZoxLabelClass.Edit, nullptr);
	ag_zox_label* label = AG_ZoxLabelNew(nullptr, 0, "x", nullptr, 12.0f);
	EXPECT_TRUE(AG_OfClass(label, "AG_Widget:*"));
	EXPECT_TRUE(AG_OfClass(label, "AG_ZoxLabel"));
	AG_ObjectDestroy(label);
}

TEST_F(zoxUILabelTest, ConstructorTakesTheDefaultFontAndMapsFillFlags) {
	struct flagCase_s {
		unsigned flags;
		unsigned widgetFill;
	};
	const flagCase_s cases[] = {
		{0, 0},
		{AG_ZOX_LABEL_HFILL, AG_WIDGET_HFILL},
		{AG_ZOX_LABEL_VFILL, AG_WIDGET_VFILL},
		{AG_ZOX_LABEL_HFILL | AG_ZOX_LABEL_VFILL, AG_WIDGET_HFILL | AG_WIDGET_VFILL},
	};
	ag_box* box = OpenWindow();
	for (const flagCase_s& c : cases) {
		ag_zox_label* label = AG_ZoxLabelNew(box, c.flags, "Volume", nullptr, 12.0f);
		// The mask leaves out the other widget flags, so only the two fill bits are compared. The
		// label keeps its creation flags as well, in a field of its own.
		EXPECT_EQ(label->wid.flags & AG_WIDGET_EXPAND, c.widgetFill) << "creation flags " << c.flags;
		EXPECT_EQ(label->flags, c.flags);
		EXPECT_EQ(label->wid.obj.parent, &box->wid.obj) << "attached to its parent";
		// This has to stop the test on failure, since the next lines read through the font
		// pointer.
		ASSERT_NE(label->font, nullptr);
		EXPECT_STREQ(label->font->fileName.c_str(), "fonts/Vera.ttf") << "a null font name is the default face";
		EXPECT_TRUE(label->font->loaded) << "the face was read from the archives";
		EXPECT_EQ(label->color, zoxColor::white);
		EXPECT_FALSE(label->shadowed);
		EXPECT_EQ(label->justify, AG_TEXT_LEFT);
		EXPECT_EQ(label->valign, AG_TEXT_MIDDLE);
		EXPECT_EQ(label->lPad + label->rPad + label->tPad + label->bPad, 0);
	}
	const zoxLabelFont_t described = {"fonts/Vera.ttf", 12.0f};
	ag_zox_label* same = AG_ZoxLabelNew(box, 0, "x", described);
	// Pointers are compared here, not contents: labels with the same face and size share one font
	// object, so a change made to it through one label reaches the others.
	EXPECT_EQ(same->font, AG_ZoxLabelNew(box, 0, "y", nullptr, 12.0f)->font) << "one font per face and size";
	EXPECT_NE(same->font, AG_ZoxLabelNew(box, 0, "z", nullptr, 16.0f)->font);
}

TEST_F(zoxUILabelTest, TextArrivesAsUTF8AndIsKeptInTheEnginesCharacterSet) {
	// The last letter comes in as the two bytes C3 A9 and is stored as the single byte E9, so the
	// text shrinks from five bytes to four.
	ag_zox_label* label = AG_ZoxLabelNew(nullptr, 0, "Caf\xc3\xa9", nullptr, 12.0f);
	EXPECT_EQ(std::string(label->text.c_str()), "Caf\xe9") << "the constructor converts";
	const float converted = label->font->StringWidth("Caf\xe9", 1.0f, 0);
	EXPECT_FLOAT_EQ(AG_ZoxLabelTextWidth(label), converted) << "measured on the converted text";
	// The unconverted bytes must measure differently, or the check above would pass even if the
	// width were taken from the UTF-8 text.
	EXPECT_NE(AG_ZoxLabelTextWidth(label), label->font->StringWidth("Caf\xc3\xa9", 1.0f, 0));
	struct setCase_s {
		const char* in;
		const char* stored;
	};
	// The literals are split after the escape because b and e are hex digits and would otherwise
	// be read as part of it. A null text is stored as an empty one.
	const setCase_s cases[] = {
		{"\xc3\x9c" "ber", "\xdc" "ber"},
		{"plain", "plain"},
		{"", ""},
		{nullptr, ""},
	};
	for (const setCase_s& c : cases) {
		AG_ZoxLabelSetText(label, c.in);
		// The null case needs its own message text, because streaming a null character pointer is
		// undefined.
		EXPECT_EQ(std::string(label->text.c_str()), c.stored) << (c.in ? c.in : "(null)");
	}
	AG_ZoxLabelSetTextFmt(label, "%d%% gr\xc3\xbcn", 40);
	EXPECT_EQ(std::string(label->text.c_str()), "40% gr\xfcn") << "formatted first, then converted";
	EXPECT_FLOAT_EQ(AG_ZoxLabelTextHeight(label), label->font->StringHeight("40% gr\xfcn", 1.0f, 0));
	AG_ObjectDestroy(label);
}

TEST_F(zoxUILabelTest, SizeRequestIsTheTextPlusPaddings) {
	struct padCase_s {
		const char* text;
		int l, r, t, b;
	};
	const padCase_s cases[] = {
		{"Sound", 0, 0, 0, 0},
		{"Sound", 3, 5, 0, 4},
		{"Sound", 0, 0, 7, 0},
		{"", 2, 2, 2, 2},
		{"Two\nlines", 1, 1, 1, 1},
	};
	ag_zox_label* label = AG_ZoxLabelNew(nullptr, 0, "", nullptr, 12.0f);
	for (const padCase_s& c : cases) {
		AG_ZoxLabelSetText(label, c.text);
		label->lPad = c.l;
		label->rPad = c.r;
		label->tPad = c.t;
		label->bPad = c.b;
		const ag_size_req r = Request(label);
		const float w = label->font->StringWidth(c.text, 1.0f, 0);
		const float h = label->font->StringHeight(c.text, 1.0f, 0);
		// The measured width is cut to a whole number before the paddings are added, so a text
		// 30.7 wide with paddings 3 and 5 asks for 38. Rounding the text up, here or in the widget
		// alone, would break the match.
		EXPECT_EQ(r.w, static_cast<int>(w) + c.l + c.r) << c.text;
		EXPECT_EQ(r.h, static_cast<int>(h) + c.t + c.b) << c.text;
	}
	label->lPad = label->rPad = label->tPad = label->bPad = 0;
	AG_ZoxLabelSetText(label, "Sound");
	// Text and font stay the same for both requests, so the difference can come only from the
	// bottom padding.
	const int plain = Request(label).h;
	EXPECT_GT(plain, 0);
	label->bPad = 4;
	EXPECT_EQ(Request(label).h, plain + 4) << "bottom padding 4 asks for 4 more pixels";
	ag_zox_label* fontless = AG_ZoxLabelNew(nullptr, 0, "Sound", nullptr, 12.0f);
	// Clearing the font leaves the text in place, so the width of 6 below is the left padding
	// alone.
	fontless->font = nullptr;
	fontless->lPad = 6;
	EXPECT_EQ(Request(fontless).w, 6) << "a label without a font measures its text as 0";
	EXPECT_EQ(AG_ZoxLabelTextHeight(fontless), 0.0f);
	AG_ObjectDestroy(label);
	AG_ObjectDestroy(fontless);
}

TEST_F(zoxUILabelTest, EmptyAllocationsAreRefused) {
	struct allocCase_s {
		int w, h;
		int result;
	};
	const allocCase_s cases[] = {{0, 0, -1}, {0, 10, -1}, {10, 0, -1}, {-3, 10, -1}, {1, 1, 0}, {200, 20, 0}};
	ag_zox_label* label = AG_ZoxLabelNew(nullptr, 0, "Sound", nullptr, 12.0f);
	for (const allocCase_s& c : cases) {
		EXPECT_EQ(Allocate(label, c.w, c.h), c.result) << c.w << " x " << c.h;
		// One label takes all the sizes in turn. The 1 x 1 case follows four refusals, so it
		// passes only if a good allocation clears the undersize flag again.
		EXPECT_EQ((label->wid.flags & AG_WIDGET_UNDERSIZE) != 0, c.result == -1) << c.w << " x " << c.h;
	}
	AG_ObjectDestroy(label);
}

TEST_F(zoxUILabelTest, LookSettersAskForARedrawAndTextSettersDoNot) {
	ag_box* box = OpenWindow();
	ag_zox_label* label = AG_ZoxLabelNew(box, 0, "Sound", nullptr, 12.0f);
	ShowWindow();
	struct step_s {
		// The lambdas capture nothing, which is what lets them be stored as plain function
		// pointers.
		void (*change)(ag_zox_label*);
		int dirty;
		const char* what;
	};
	const step_s steps[] = {
		{[](ag_zox_label* l) { AG_ZoxLabelSetText(l, "Music"); }, 0, "SetText"},
		{[](ag_zox_label* l) { AG_ZoxLabelSetTextFmt(l, "%s", "Voice"); }, 0, "SetTextFmt"},
		{[](ag_zox_label* l) { AG_ZoxLabelJustify(l, AG_TEXT_RIGHT); }, 1, "Justify"},
		{[](ag_zox_label* l) { AG_ZoxLabelValign(l, AG_TEXT_BOTTOM); }, 1, "Valign"},
	};
	for (const step_s& s : steps) {
		// Drawing clears the dirty mark left by the previous step or by showing the window.
		// Without it a mark from Justify would still be there when Valign is tested.
		Draw();
		ASSERT_EQ(win->dirty, 0);
		s.change(label);
		// The text setters leave the mark at 0, so a caller that changes only the text can't count
		// on them to bring about a new frame.
		EXPECT_EQ(win->dirty, s.dirty) << s.what;
	}
	EXPECT_EQ(label->justify, AG_TEXT_RIGHT);
	EXPECT_EQ(label->valign, AG_TEXT_BOTTOM);
	// A label outside any window has nothing to mark.
	ag_zox_label* loose = AG_ZoxLabelNew(nullptr, 0, "x", nullptr, 12.0f);
	AG_ZoxLabelJustify(loose, AG_TEXT_CENTER);
	EXPECT_EQ(loose->justify, AG_TEXT_CENTER);
	AG_ObjectDestroy(loose);
}

TEST_F(zoxUILabelTest, DrawIsOneRecordedCommandAndNothingWithoutAFont) {
	ag_box* box = OpenWindow();
	ag_zox_label* plain = AG_ZoxLabelNew(box, 0, "Sound", nullptr, 12.0f);
	ShowWindow();
	// Each Draw sets the count anew instead of adding to it, which is why the later checks expect
	// 1 and 0 and not a running total.
	Draw();
	EXPECT_EQ(recorded, 1) << "one text draw, recorded on the drawing thread";
	plain->shadowed = true;
	Draw();
	EXPECT_EQ(recorded, 1) << "a shadowed text is one draw as well";
	plain->font = nullptr;
	Draw();
	EXPECT_EQ(recorded, 0) << "a label without a font draws nothing";
}

}
