// The engine's widgets on the real OpenGL device (under Xvfb; skipped
// without a display), drawn through the UI layer a frame after they were
// recorded on the game thread: where a label's text lands for each
// justification and padding, UTF-8 text and shadows, the copy a recorded
// draw keeps, the button's box, the cycle box's and collapse box's arrows,
// and an options-like screen put together from them.
#include "support/FileEnvironment.h"
#include "ui/zoxUI.h"

#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICollapseBox.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIDriver.h"
#include "ui/zoxUIGLFixture.h"
#include "ui/zoxUILabel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The GL window, the screen copy and the width LabelInk scans all take their size from these two,
// and the window rectangles in the tests are chosen to fit 320 x 240.
constexpr int UI_WIDGETS_GL_WIDTH = 320;
constexpr int UI_WIDGETS_GL_HEIGHT = 240;

::testing::Environment* const s_uiWidgetsGLEnvironment =
	AddFileEnvironment(__FILE__, new UIGLEnvironment(&GLTestWindowOfSize<UI_WIDGETS_GL_WIDTH, UI_WIDGETS_GL_HEIGHT>));

// The bounding box of the pixels that pass `test` in a rectangle.
struct ink_s {
	// The edges are inclusive, so a single pixel at column 5 gives x1 = x2 = 5. With no pixel
	// found the box stays inside out (x1 above x2), so count has to be looked at before the edges
	// mean anything.
	int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
	int count = 0;
};

// The rectangle covers x to x + w - 1 and y to y + h - 1. It is clipped to the screen first, so
// callers may pass margins that reach past an edge.
ink_s Ink(const screen_s& s, int x, int y, int w, int h, const std::function<bool(const rgba_t&)>& test) {
	ink_s ink;
	for (int row = std::max(y, 0); row < std::min(y + h, s.height); ++row) {
		for (int column = std::max(x, 0); column < std::min(x + w, s.width); ++column) {
			if (test(s.At(column, row))) {
				ink.x1 = std::min(ink.x1, column);
				ink.y1 = std::min(ink.y1, row);
				ink.x2 = std::max(ink.x2, column);
				ink.y2 = std::max(ink.y2, row);
				++ink.count;
			}
		}
	}
	return ink;
}

// All three channels must pass 140, which takes near-white text and leaves out fills such as
// 72,72,80. A tinted text fails too: the options title with blue 120 needs a test of its own.
bool Bright(const rgba_t& p) {
	return p[0] > 140 && p[1] > 140 && p[2] > 140;
}
// Strictly below 30, so that neither the 32,32,32 header bar nor the 56,56,64 widget background
// counts as shadow.
bool Dark(const rgba_t& p) {
	return p[0] < 30 && p[1] < 30 && p[2] < 30;
}

class WidgetsGL : public UIGLTest {
protected:
	// The three events go to the UI back to back with no frame between them. A caller that wants
	// to see the effect must draw again first, as the collapse box test does with Settle.
	static void Click(int x, int y) {
		const inputEvent_s motion{inputEvent_s::MOUSE_MOTION, 0, 0, x, y};
		const inputEvent_s down{inputEvent_s::MOUSE_DOWN, 1, x, y};
		const inputEvent_s up{inputEvent_s::MOUSE_UP, 1, x, y};
		zoxUI::ProcessInput(&motion);
		zoxUI::ProcessInput(&down);
		zoxUI::ProcessInput(&up);
	}

	// Holds no pixels until Read is called, and Read must follow the frame to be measured. Ink
	// results are plain numbers, so those taken from an earlier read stay usable.
	screen_s screen{UI_WIDGETS_GL_WIDTH, UI_WIDGETS_GL_HEIGHT, {}};
};

// Scans the whole window width rather than the view's, so text that runs out of its view sideways
// is still measured. The rows go from 4 above the view to 3 below it: v.y1 - 4 plus h + 7 ends at
// v.y1 + h + 3. Anything else that passes the test in those rows is counted as well, so labels
// must not stand side by side here.
ink_s LabelInk(const screen_s& s, const ag_zox_label* label, bool (*test)(const rgba_t&)) {
	const AG_Rect2& v = label->wid.rView;
	return Ink(s, 0, v.y1 - 4, UI_WIDGETS_GL_WIDTH, v.h + 7, test);
}

TEST_F(WidgetsGL, LabelTextLandsByJustificationAndBottomPadding) {
	ag_box* box = OpenWindow(AG_Rect{10, 10, 300, 220}, 10);
	struct labelCase_s {
		const char* text;
		ag_text_justify justify;
		int bottomPadding;
		bool shadowed;
	};
	// The checks below pick labels and inks by position in this table, so a new case belongs at
	// the end. Case 0 is the plain reference; the others each change one thing against it.
	const labelCase_s cases[] = {
		{"Sound", AG_TEXT_LEFT, 0, false},
		{"Sound", AG_TEXT_CENTER, 0, false},
		{"Sound", AG_TEXT_RIGHT, 0, false},
		{"Sound", AG_TEXT_LEFT, 4, false},
		{"Caf\xc3\xa9", AG_TEXT_LEFT, 0, false},
		{"Sound", AG_TEXT_LEFT, 0, true},
	};
	std::vector<ag_zox_label*> labels;
	for (const labelCase_s& c : cases) {
		// HFILL makes the view as wide as the box allows, which gives centred and right-justified
		// text spare room to move in.
		ag_zox_label* label = AG_ZoxLabelNew(box, AG_ZOX_LABEL_HFILL, c.text, nullptr, 12.0f);
		label->bPad = c.bottomPadding;
		label->shadowed = c.shadowed;
		AG_ZoxLabelJustify(label, c.justify);
		labels.push_back(label);
	}
	Settle();
	SaveOpaqueShot("widgets_labels");
	screen.Read();
	std::vector<ink_s> inks;
	for (ag_zox_label* label : labels) {
		inks.push_back(LabelInk(screen, label, Bright));
		// An assertion, not an expectation, because the edges compared below mean nothing for a
		// label without ink.
		ASSERT_GT(inks.back().count, 20) << "no text drawn for \"" << label->text.c_str() << "\"";
	}
	const AG_Rect2& left = labels[0]->wid.rView;
	EXPECT_GE(inks[0].x1, left.x1);
	EXPECT_LE(inks[0].x1, left.x1 + 3) << "left-justified text starts at the view's left";
	const AG_Rect2& centre = labels[1]->wid.rView;
	EXPECT_NEAR((inks[1].x1 + inks[1].x2) / 2, (centre.x1 + centre.x2) / 2, 2) << "centred on the view's middle";
	const AG_Rect2& right = labels[2]->wid.rView;
	EXPECT_LE(inks[2].x2, right.x2);
	EXPECT_GE(inks[2].x2, right.x2 - 3) << "right-justified text ends at the view's right";
	// The labels sit on different rows, so each top is taken relative to its own view. If plain
	// text starts 3 rows into its view, the padded one must start at 3 - 4 = -1, one row above it,
	// which is why LabelInk begins 4 rows early.
	const int plainTop = inks[0].y1 - labels[0]->wid.rView.y1;
	const int paddedTop = inks[3].y1 - labels[3]->wid.rView.y1;
	EXPECT_EQ(paddedTop, plainTop - 4) << "bottom padding 4 raises the text by 4";
	EXPECT_EQ(labels[3]->wid.rView.h, labels[0]->wid.rView.h + 4) << "and asks for 4 more pixels";
	// The width of the three plain letters alone. Ink beyond it can come only from a fourth glyph,
	// so this fails if the two UTF-8 bytes are dropped.
	const float caf = labels[4]->font->StringWidth("Caf", 1.0f, 0);
	EXPECT_GT(inks[4].x2, labels[4]->wid.rView.x1 + static_cast<int>(caf) + 1) << "the converted e-acute is drawn";
	const ink_s shadow = LabelInk(screen, labels[5], Dark);
	EXPECT_GT(shadow.count, 10) << "a shadowed label draws black under its text";
	EXPECT_GE(shadow.x2, inks[5].x2 + 1) << "the shadow is offset right";
	// The control for the shadow checks: it shows that the dark pixels do not come from the
	// background or from the edges of the letters.
	EXPECT_EQ(LabelInk(screen, labels[0], Dark).count, 0) << "a plain label has no shadow";
}

TEST_F(WidgetsGL, RightJustifiedTextWiderThanItsViewStartsLeftOfIt) {
	ag_box* box = OpenWindow(AG_Rect{10, 10, 300, 40});
	ag_zox_label* label = AG_ZoxLabelNew(box, 0, "A caption too wide", nullptr, 12.0f);
	AG_ZoxLabelJustify(label, AG_TEXT_RIGHT);
	Settle();
	// Squeezed into 40 pixels at x 200 of the box.
	ag_size_alloc narrow = {40, label->wid.h, 200, 0};
	// The size goes straight to the label, past the box's packing, so a later layout of the box
	// would replace it.
	ASSERT_EQ(AG_WidgetSizeAlloc(label, &narrow), 0);
	UIFrame();
	screen.Read();
	const ink_s ink = LabelInk(screen, label, Bright);
	ASSERT_GT(ink.count, 20);
	// The view is 40 wide and the text ends at its right edge, so starting more than 40 left of it
	// means the ink is over 80 pixels wide.
	EXPECT_LT(ink.x1, label->wid.rView.x1 - 40) << "the text starts well left of the view";
	EXPECT_NEAR(ink.x2, label->wid.rView.x2, 3) << "and still ends at its right edge";
}

// A column of names: squeezed into 60 pixels, a long text with the
// ellipsis flag ends inside its view; without it, it runs on past.
TEST_F(WidgetsGL, ALabelThatCutsWithAnEllipsisStaysInsideItsView) {
	// Both rows use the same text and the same squeeze. The plain one proves that the text really
	// is wider than 60 pixels; without it the ellipsis row could pass with a text that simply
	// fits.
	const struct {
		const char* what;
		unsigned flags;
		bool inside;
	} cases[] = {
		{"cut with an ellipsis", AG_ZOX_LABEL_ELLIPSIS, true},
		{"plain", 0, false},
	};
	int top = 10;
	for (const auto& c : cases) {
		// A window of its own for each, one under the other.
		ag_box* box = OpenWindow(AG_Rect{10, top, 300, 40});
		// The first window stays open. It covers rows 10 to 49 and the next starts at 70, and that
		// gap of 20 is more than LabelInk's margins, so neither label's ink is counted for the
		// other.
		top += 60;
		ag_zox_label* label = AG_ZoxLabelNew(box, c.flags, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW", nullptr, 12.0f);
		Settle();
		ag_size_alloc narrow = {60, label->wid.h, 100, 0};
		ASSERT_EQ(AG_WidgetSizeAlloc(label, &narrow), 0) << c.what;
		UIFrame();
		screen.Read();
		const ink_s ink = LabelInk(screen, label, Bright);
		ASSERT_GT(ink.count, 20) << c.what << ": the text is drawn";
		EXPECT_EQ(ink.x2 <= label->wid.rView.x2, c.inside) << c.what << ": ink ends at " << ink.x2
			<< ", the view at " << label->wid.rView.x2;
	}
}

TEST_F(WidgetsGL, ARecordedLabelDrawKeepsItsOwnCopyOfTheText) {
	ag_box* box = OpenWindow(AG_Rect{10, 10, 300, 40});
	ag_zox_label* label = AG_ZoxLabelNew(box, 0, "WWWWWWWW", nullptr, 12.0f);
	Settle();
	RecordFrame([] {
		zoxUI::Tick();
		zoxUI::Draw();
	});
	// The text changes after the draw was recorded and before NextFrame shows it. A draw that
	// merely pointed at the label's text would come out as the narrow "i", under 6 pixels, instead
	// of eight wide letters over 50.
	AG_ZoxLabelSetText(label, "i");
	NextFrame();
	screen.Read();
	const ink_s recordedInk = LabelInk(screen, label, Bright);
	EXPECT_GT(recordedInk.x2 - recordedInk.x1, 50) << "the frame recorded before the change shows the old text";
	UIFrame();
	screen.Read();
	const ink_s changed = LabelInk(screen, label, Bright);
	EXPECT_LT(changed.x2 - changed.x1, 6) << "the next frame shows the new one";
}

TEST_F(WidgetsGL, ButtonDrawsARaisedOrSunkBoxUnderItsCaption) {
	struct buttonCase_s {
		unsigned flags;
		int state;
		rgba_t fill;
		const char* what;
	};
	// The default style's widget background 56,56,64 shifted by +16 / -16.
	const buttonCase_s cases[] = {
		{0, 0, {72, 72, 80, 255}, "released: raised"},
		{0, 1, {40, 40, 48, 255}, "pressed: sunk"},
		{AG_ZOX_BUTTON_INVSTATE, 0, {40, 40, 48, 255}, "inverted with 0: pressed"},
		{AG_ZOX_BUTTON_NO_BACKGROUND, 0, kGrey, "no background: the clear colour shows"},
	};
	for (const buttonCase_s& c : cases) {
		ag_box* box = OpenWindow(AG_Rect{40, 40, 120, 30});
		ag_zox_button* bu = AG_ZoxButtonNewS(box, c.flags | AG_ZOX_BUTTON_EXPAND, "OK", nullptr, 12.0f);
		// Set directly rather than by a click, and before Settle, so the first frame read already
		// shows the wanted state.
		bu->state = c.state;
		Settle();
		SaveOpaqueShot("widgets_button");
		screen.Read();
		const AG_Rect2& v = bu->wid.rView;
		// Six pixels in from the left at half height is past the frame and still left of the
		// centred caption, so the sample is the bare fill.
		EXPECT_EQ(PixelText(screen.At(v.x1 + 6, v.y1 + v.h / 2)), PixelText(c.fill)) << c.what;
		const ink_s caption = Ink(screen, v.x1, v.y1, v.w, v.h, Bright);
		EXPECT_GT(caption.count, 10) << c.what << ": the caption";
		EXPECT_NEAR((caption.x1 + caption.x2) / 2, (v.x1 + v.x2) / 2, 3) << c.what << ": centred";
		// The next case opens its window on the same rectangle, so the old one must be gone first.
		// The first child is fetched anew on each pass, and the detach queue is processed at once
		// so that the loop moves on.
		while (ag_object* child = zoxUI::m_pDriver->obj.firstChild) {
			AG_WindowDetach(reinterpret_cast<ag_window*>(child));
			AG_WindowProcessDetachQueue();
		}
	}
}

TEST_F(WidgetsGL, CycleBoxArrowsShowOnlyWhereItCanStep) {
	ag_box* box = OpenWindow(AG_Rect{20, 50, 200, 20});
	ag_zox_cycleBox* cb = AG_ZoxCycleBoxNew(box, AG_ZOX_CYCLEBOX_HFILL | AG_ZOX_CYCLEBOX_VFILL);
	for (const char* name : {"Low", "Medium", "High"}) {
		// Positions follow the order of adding: Low is 0, Medium 1 and High 2.
		AG_ZoxCycleBoxAddLabel(cb, AG_ZoxLabelNew(cb, 0, name, nullptr, 12.0f));
	}
	Settle();
	// h = 10, cy = 60; the right arrow's base at x 208, the left one's at x 30.
	const int cy = cb->wid.rView.y1 + cb->wid.rView.h / 2;
	// With the view at x 20 and 200 wide this is 20 + 200 - 12 + 3 = 211, three pixels from the
	// base at 208 towards the tip. The left sample mirrors it: 20 + 10 - 3 = 27, against a base at
	// 30.
	const int rightX = cb->wid.rView.x1 + cb->wid.rView.w - 12 + 3;
	const int leftX = cb->wid.rView.x1 + 10 - 3;
	struct arrowCase_s {
		uint32_t pos;
		bool right, left;
	};
	// Stepping does not wrap round: the first position has no left arrow and the last no right
	// one.
	const arrowCase_s cases[] = {{0, true, false}, {1, true, true}, {2, false, true}};
	for (const arrowCase_s& c : cases) {
		AG_ZoxCycleBoxSetPos(cb, c.pos);
		UIFrame();
		screen.Read();
		EXPECT_EQ(PixelText(screen.At(rightX, cy)) != PixelText(kGrey), c.right) << "right arrow at position " << c.pos;
		EXPECT_EQ(PixelText(screen.At(leftX, cy)) != PixelText(kGrey), c.left) << "left arrow at position " << c.pos;
		EXPECT_EQ(PixelText(screen.At(rightX, cy - 9)), PixelText(kGrey)) << "outside the right arrow";
		// Columns 32 to 191, between the arrow bases at 30 and 208, so that arrow pixels are not
		// taken for text.
		const ink_s text = Ink(screen, cb->wid.rView.x1 + 12, cb->wid.rView.y1 - 4, 160, 28, Bright);
		EXPECT_GT(text.count, 10) << "the current label at position " << c.pos;
	}
	SaveOpaqueShot("widgets_cyclebox");
}

TEST_F(WidgetsGL, CollapseBoxHeaderArrowPointsDownOrLeft) {
	ag_box* box = OpenWindow(AG_Rect{20, 20, 200, 150});
	ag_zox_collapseBox* cb = AG_ZoxCollapseBoxNew(box, "Advanced");
	AG_ZoxLabelNew(cb->box, 0, "Inside", nullptr, 12.0f);
	Settle();
	// A copy, where other tests keep a reference: collapsing lays the box out again, and both
	// cases must sample the same points.
	const AG_Rect2 v = cb->wid.rView;
	const int cx = v.x1 + 16;
	const int cy = v.y1 + 12;
	const rgba_t header = {32, 32, 32, 255};
	// The downward triangle is wide at the top and narrow at the bottom, the leftward one narrow
	// at the left and wide at the right. Each sample point therefore lies in one shape and outside
	// the other.
	struct arrowCase_s {
		bool expanded;
		bool topLeftLit;     // (cx - 3, cy - 3): inside only the downward arrow
		bool bottomRightLit; // (cx + 3, cy + 3): inside only the leftward arrow
	};
	const arrowCase_s cases[] = {{true, true, false}, {false, false, true}};
	for (const arrowCase_s& c : cases) {
		// Clicks only when the state differs from the wanted one, so the test does not depend on
		// how a new box starts. Row 20 is still in the header; the contents are looked for from
		// row 26.
		if (AG_ZoxCollapseBoxExpanded(cb) != c.expanded) {
			Click(v.x1 + 100, v.y1 + 20);
			Settle();
		}
		screen.Read();
		SaveOpaqueShot(c.expanded ? "widgets_collapse_open" : "widgets_collapse_shut");
		EXPECT_EQ(PixelText(screen.At(v.x2 - 3, v.y1 + 2)), PixelText(header)) << "the header bar";
		EXPECT_EQ(PixelText(screen.At(cx - 3, cy - 3)) != PixelText(header), c.topLeftLit) << "expanded " << c.expanded;
		EXPECT_EQ(PixelText(screen.At(cx + 3, cy + 3)) != PixelText(header), c.bottomRightLit) << "expanded " << c.expanded;
		const ink_s inside = Ink(screen, v.x1, v.y1 + 26, v.w, 30, Bright);
		EXPECT_EQ(inside.count > 10, c.expanded) << "the contents show only when expanded";
	}
}

TEST_F(WidgetsGL, AnOptionsScreenOfEngineWidgets) {
	ag_window* win = AG_WindowNew(0);
	AG_WindowSetCaptionS(win, "Options");
	ag_box* box = AG_BoxNewVert(win, AG_BOX_EXPAND);
	AG_BoxSetSpacing(box, 4);
	ag_zox_label* title = AG_ZoxLabelNew(box, AG_ZOX_LABEL_HFILL, "Video settings", nullptr, 16.0f);
	AG_ZoxLabelJustify(title, AG_TEXT_CENTER);
	title->shadowed = true;
	title->color = zoxColor(255, 210, 120, 255);
	ag_box* row = AG_BoxNewHoriz(box, AG_BOX_HFILL);
	ag_zox_label* qualityLabel = AG_ZoxLabelNew(row, 0, "Quality", nullptr, 12.0f);
	ag_zox_cycleBox* quality = AG_ZoxCycleBoxNew(row, AG_ZOX_CYCLEBOX_HFILL | AG_ZOX_CYCLEBOX_VFILL);
	for (const char* name : {"Low", "Medium", "High"}) {
		AG_ZoxCycleBoxAddLabel(quality, AG_ZoxLabelNew(quality, 0, name, nullptr, 12.0f));
	}
	// Medium is chosen because its capital reaches as high as the Q of "Quality"; the baseline
	// check further down compares the tops of the two.
	AG_ZoxCycleBoxSetPos(quality, 1);
	AG_CheckboxNewS(box, 0, "Fullscreen");
	ag_zox_collapseBox* advanced = AG_ZoxCollapseBoxNew(box, "Advanced");
	AG_ZoxLabelNew(advanced->box, 0, "Anti-aliasing: SMAA", nullptr, 12.0f);
	// The space after \xa9 ends the hex escape; a letter from a to f there would be read as part
	// of it.
	AG_ZoxLabelNew(advanced->box, 0, "Caf\xc3\xa9 lights: on", nullptr, 12.0f);
	ag_box* buttons = AG_BoxNewHoriz(box, AG_BOX_HFILL | AG_BOX_HOMOGENOUS);
	// The "Held" button is bound to this variable by address, so it must stay in scope while
	// frames are drawn.
	int pressed = 1;
	ag_zox_button* screenButtons[] = {
		AG_ZoxButtonNewS(buttons, AG_ZOX_BUTTON_HFILL, "Apply", nullptr, 12.0f),
		AG_ZoxButtonNewInt(buttons, AG_ZOX_BUTTON_HFILL | AG_ZOX_BUTTON_STICKY, "Held", &pressed, nullptr, 12.0f),
		AG_ZoxButtonNewS(buttons, AG_ZOX_BUTTON_HFILL | AG_ZOX_BUTTON_NO_BACKGROUND, "Back", nullptr, 12.0f),
	};
	AG_WindowSetGeometryRect(win, AG_Rect{20, 4, 280, 232}, 1);
	AG_WindowShow(win);
	Settle();
	SaveOpaqueShot("widgets_options");
	screen.Read();
	const AG_Rect2& t = title->wid.rView;
	// Bright would reject this title for its blue of 120, so the test asks for high red with
	// limited blue instead, which also keeps white text out.
	EXPECT_GT(Ink(screen, t.x1, t.y1 - 4, t.w, t.h + 6, [](const rgba_t& p) { return p[0] > 200 && p[2] < 170; })
				  .count,
		20)
		<< "the title in its own colour";
	const AG_Rect2& a = advanced->wid.rView;
	// PixelText gives the three colour values without alpha, so the alpha in the tests' expected
	// colours is not compared.
	EXPECT_EQ(PixelText(screen.At(a.x2 - 3, a.y1 + 2)), "32,32,32") << "the collapse box's header";

	// The cycle box's value on the baseline of the label beside it ("Quality"
	// and "Medium" both have ascenders: their ink starts on the same row).
	const AG_Rect2& ql = qualityLabel->wid.rView;
	const ink_s name = Ink(screen, ql.x1, ql.y1 - 4, ql.w, ql.h + 8, Bright);
	const AG_Rect2& c = quality->wid.rView;
	// Twenty columns are cut from each end to leave the arrows out, so the box's top is that of
	// the value's text alone.
	const ink_s value = Ink(screen, c.x1 + 20, c.y1 - 4, c.w - 40, c.h + 8, Bright);
	ASSERT_GT(name.count, 10);
	ASSERT_GT(value.count, 10);
	EXPECT_NEAR(value.y1, name.y1, 1) << "the value's top against its label's";
	// The arrows are centred on the value's text, and the left one keeps
	// clear of the label.
	const ink_s leftArrow = Ink(screen, c.x1, c.y1, 16, c.h, [](const rgba_t& p) { return p[0] > 90; });
	// The arrow is looked for in the first 16 columns, short of the value's scan at 20, and with a
	// lower threshold than Bright.
	ASSERT_GT(leftArrow.count, 5);
	EXPECT_NEAR((leftArrow.y1 + leftArrow.y2) / 2, (value.y1 + value.y2) / 2, 3) << "arrow and value on one line";
	// The arrow's tip stands in from the box's edge: a clear gap after the label's ink.
	EXPECT_GE(leftArrow.x1 - name.x2, 6) << "a gap between the label and the left arrow";
	// Every button of the screen is framed, with or without its fill: its
	// top edge differs from the window just above it.
	for (ag_zox_button* button : screenButtons) {
		const AG_Rect2& b = button->wid.rView;
		const int mx = (b.x1 + b.x2) / 2;
		EXPECT_NE(PixelText(screen.At(mx, b.y1)), PixelText(screen.At(mx, b.y1 - 2)))
			<< "the frame of the button at x " << b.x1;
		// y2 is one past the last row, so y2 - 1 is the button's bottom edge and y2 + 1 lies in
		// the window below it.
		EXPECT_NE(PixelText(screen.At(mx, b.y2 - 1)), PixelText(screen.At(mx, b.y2 + 1)))
			<< "the bottom of the button at x " << b.x1;
	}
}

}
