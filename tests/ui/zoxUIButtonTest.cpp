// AG_ZoxButton against the recording driver: its input table (mouse, keys
// bound to "*menu_select", controller buttons), bound and flag states, the
// repeat timelines, sizes and what it asks the driver to draw.
#include "zoxUIWidgetFixture.h"

#include "ui/toolkit/surface.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using zoxuitest::eventSink_s;
using zoxuitest::WidgetTest;

// Buttons are opened in a small window and driven with mouse, keys and clock, and after each step
// the tests compare the bound value with the events posted. The two can differ: a plain press
// changes the value silently, while an inverted button posts the opposite of the raw value. The
// pushed sink collects the posted values and is attached after the window is shown. Tests that
// loop over several windows detach each one and advance, so it is freed before the next opens.
class zoxUIButtonTest : public WidgetTest {
protected:
	// A button filling a plain window of 100 x 30 at (10, 10).
	ag_zox_button* Open(unsigned flags = 0, const char* text = "Apply") {
		// The button covers x 10 to 109 and y 10 to 39, so 50,20 is inside it while 5,5 and
		// 200,200 are outside.
		ag_box* box = OpenWindow(10, 10, 100, 30);
		ag_zox_button* bu = AG_ZoxButtonNewS(box, flags | AG_ZOX_BUTTON_EXPAND, text, nullptr, 12.0f);
		ShowWindow();
		pushed.Listen(bu, agEvents::ZoxButtonPushed);
		return bu;
	}
	// Tests clear its values between steps, so that a check sees only what that step posted.
	eventSink_s pushed;
};

TEST_F(zoxUIButtonTest, CreationSetsTheWidgetFlagsPaddingAndFills) {
	EXPECT_STREQ(agZoxButtonClass.pvt.hier, "AG_Widget:AG_ZoxButton");
	// What the button flags should become on the widget: its fill bits and whether it takes focus.
	struct flagCase_s {
		unsigned flags;
		unsigned widgetFill;
		bool focusable;
	};
	const flagCase_s cases[] = {
		{0, 0, true},
		{AG_ZOX_BUTTON_HFILL, AG_WIDGET_HFILL, true},
		{AG_ZOX_BUTTON_VFILL, AG_WIDGET_VFILL, true},
		{AG_ZOX_BUTTON_NOFOCUS | AG_ZOX_BUTTON_EXPAND, AG_WIDGET_EXPAND, false},
	};
	for (const flagCase_s& c : cases) {
		// Created without a parent, so no window will free it and the test destroys it itself.
		ag_zox_button* bu = AG_ZoxButtonNewS(nullptr, c.flags, "Apply", nullptr, 12.0f);
		// The expand mask contains both fill bits, so masking with it also shows that a horizontal
		// fill did not bring a vertical one.
		EXPECT_EQ(bu->wid.flags & AG_WIDGET_EXPAND, c.widgetFill) << "flags " << c.flags;
		EXPECT_EQ((bu->wid.flags & AG_WIDGET_FOCUSABLE) != 0, c.focusable) << "flags " << c.flags;
		const unsigned always = AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_UNFOCUSED_BUTTONUP |
			AG_WIDGET_TABLE_EMBEDDABLE | AG_WIDGET_USE_TEXT | AG_WIDGET_USE_MOUSEOVER;
		EXPECT_EQ(bu->wid.flags & always, always);
		// Only the requested flags are compared, as the constructor may add others.
		EXPECT_EQ(bu->flags & c.flags, c.flags);
		EXPECT_EQ(bu->lPad, 4);
		EXPECT_EQ(bu->rPad, 4);
		EXPECT_EQ(bu->tPad, 3);
		EXPECT_EQ(bu->bPad, 3);
		EXPECT_EQ(bu->surface, -1);
		ASSERT_NE(bu->lbl, nullptr);
		EXPECT_EQ(bu->lbl->justify, AG_TEXT_CENTER) << "the caption is justified like the button";
		EXPECT_EQ(bu->lbl->valign, AG_TEXT_MIDDLE);
		EXPECT_EQ(&bu->lbl->wid.obj, bu->wid.obj.firstChild) << "the caption is the button's child";
		AG_ObjectDestroy(bu);
	}
	ag_zox_button* empty = AG_ZoxButtonNewS(nullptr, 0, nullptr, nullptr, 12.0f);
	EXPECT_EQ(empty->lbl, nullptr) << "no text, no label";
	AG_ObjectDestroy(empty);
	ag_zox_button* formatted = AG_ZoxButtonNew(nullptr, 0, nullptr, 12.0f, "Slot %02d", 7);
	EXPECT_STREQ(formatted->lbl->text.c_str(), "Slot 07");
	AG_ObjectDestroy(formatted);
}

// One step of an input table: what happens, then the bound value and the
// "button-pushed" values posted by that step.
enum action_e { PRESS, RELEASE, MOTION, PRESS_RIGHT };
// The value is the raw one in the bound variable and carries over to the next step; posted is the
// state as the button reads it, after any inversion.
struct step_s {
	action_e action;
	int x, y;
	unsigned value;
	std::vector<int> posted;
	const char* what;
};

struct mouseCase_s {
	const char* name;
	unsigned flags;
	bool flagBinding; // flag 0x4 of a 32-bit value, else the button's own int
	std::vector<step_s> steps;
};

class zoxUIButtonMouse : public zoxUIButtonTest, public ::testing::WithParamInterface<mouseCase_s> {};

TEST_P(zoxUIButtonMouse, FollowsItsInputTable) {
	const mouseCase_s& c = GetParam();
	ag_box* box = OpenWindow(10, 10, 100, 30);
	// Starts with other bits set and 0x4 clear, so that a write to the whole word would show.
	// Setting the bit gives 0x15 and clearing it returns to 0x11.
	uint32_t bits = 0x11;
	ag_zox_button* bu = c.flagBinding
		? AG_ZoxButtonNewFlag32(box, c.flags | AG_ZOX_BUTTON_EXPAND, "Apply", &bits, 0x4, nullptr, 12.0f)
		: AG_ZoxButtonNewS(box, c.flags | AG_ZOX_BUTTON_EXPAND, "Apply", nullptr, 12.0f);
	ShowWindow();
	pushed.Listen(bu, agEvents::ZoxButtonPushed);
	for (const step_s& s : c.steps) {
		// Cleared before the action, not after, so events from the setup cannot count towards the
		// first step.
		pushed.values.clear();
		switch (s.action) {
		case PRESS: Press(s.x, s.y); break;
		case RELEASE: Release(s.x, s.y); break;
		case MOTION: Motion(s.x, s.y); break;
		case PRESS_RIGHT: Press(s.x, s.y, AG_MOUSE_RIGHT); break;
		}
		// With a flag binding the state lives in the caller's word, otherwise in the button's own
		// int.
		const unsigned value = c.flagBinding ? bits : static_cast<unsigned>(bu->state);
		EXPECT_EQ(value, s.value) << c.name << ": " << s.what;
		EXPECT_EQ(pushed.values, s.posted) << c.name << ": " << s.what;
	}
	if (c.flagBinding) {
		EXPECT_EQ(bits & ~0x4u, 0x11u) << "only the bound bit ever changes";
	}
}

// Each case starts with a fresh window and its steps build on each other. The inverted case starts
// at raw 0, which reads as pressed, so the first press stores 1 and posts 0. A plain button posts
// only on release and only over itself, a sticky one on the press.
INSTANTIATE_TEST_SUITE_P(zoxUIButtonTest, zoxUIButtonMouse,
	::testing::Values(
		mouseCase_s{"plain", 0, false,
			{{PRESS, 50, 20, 1, {}, "a press sets the state without an event"},
				{RELEASE, 50, 20, 0, {0}, "the release over it posts 0"},
				{PRESS_RIGHT, 50, 20, 0, {}, "the right button does nothing"},
				{PRESS, 50, 20, 1, {}, "pressed again"},
				{MOTION, 60, 25, 1, {}, "moving inside keeps it"},
				{MOTION, 200, 200, 0, {}, "leaving releases it silently"},
				{RELEASE, 200, 200, 0, {}, "a release outside posts nothing"}}},
		mouseCase_s{"sticky", AG_ZOX_BUTTON_STICKY, false,
			{{PRESS, 50, 20, 1, {1}, "the first press toggles on"},
				{RELEASE, 50, 20, 1, {}, "the release leaves it"},
				{MOTION, 200, 200, 1, {}, "leaving keeps a sticky button"},
				{PRESS, 50, 20, 0, {0}, "the second press toggles off"},
				{RELEASE, 50, 20, 0, {}, "and its release posts nothing"}}},
		mouseCase_s{"sticky flag 0x4", AG_ZOX_BUTTON_STICKY, true,
			{{PRESS, 50, 20, 0x15, {1}, "sets only bit 0x4"},
				{RELEASE, 50, 20, 0x15, {}, "release"},
				{PRESS, 50, 20, 0x11, {0}, "clears only bit 0x4"}}},
		mouseCase_s{"sticky inverted", AG_ZOX_BUTTON_STICKY | AG_ZOX_BUTTON_INVSTATE, false,
			{{PRESS, 50, 20, 1, {0}, "raw 1 reads released when inverted"},
				{PRESS, 50, 20, 0, {1}, "raw 0 reads pressed"}}},
		mouseCase_s{"outside presses", 0, false,
			{{PRESS, 5, 5, 0, {}, "a press outside the button"},
				{RELEASE, 5, 5, 0, {}, "nothing"}}}),
	[](const ::testing::TestParamInfo<mouseCase_s>& info) {
		std::string name = info.param.name;
		for (char& ch : name) {
			// Test names may hold only letters, digits and underscores, so "sticky flag 0x4"
			// becomes "sticky_flag_0x4". The cast is needed because isalnum is undefined for
			// negative char values.
			if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
		}
		return name;
	});

TEST_F(zoxUIButtonTest, DisabledButtonIgnoresEverything) {
	ag_zox_button* bu = Open();
	zox::cActions->BindCommand(13, "*menu_select");
	// Focus is given and the key bound before the button is disabled, so being disabled is the
	// only thing left that can stop the input.
	AG_WidgetFocus(bu);
	AG_WidgetDisable(bu);
	Press(50, 20);
	Release(50, 20);
	Key(13, 13);
	EXPECT_EQ(bu->state, 0);
	EXPECT_EQ(pushed.count, 0);
}

TEST_F(zoxUIButtonTest, OnlyKeysBoundToMenuSelectPressIt) {
	struct keyCase_s {
		int bindSlot;       // engine key slot bound to the text, -1 for none
		const char* binding;
		int agarKey;
		std::vector<int> posted;
		const char* what;
	};
	// Return is 13 on both sides, but controller buttons have different numbers: toolkit key 369
	// belongs to engine slot 316, so a binding on 317 must not count. Unlike the mouse, a bound
	// key posts 1 on the way down and 0 on the way up.
	const keyCase_s cases[] = {
		{-1, nullptr, 13, {}, "Return unbound does nothing"},
		{13, "*menu_select", 13, {1, 0}, "Return bound to select presses and releases"},
		{13, "menu_select", 13, {}, "the binding text must match exactly"},
		{316, "*menu_select", 369, {1, 0}, "controller button 0 bound to select"},
		{317, "*menu_select", 369, {}, "another controller button's binding"},
		{'a', "*menu_back", 'a', {}, "a key bound to something else"},
	};
	ag_zox_button* bu = Open();
	for (const keyCase_s& c : cases) {
		// Drops the previous case's binding, which would otherwise still press the button.
		zox::cActions->ClearAllBinds();
		if (c.bindSlot >= 0) {
			zox::cActions->BindCommand(c.bindSlot, c.binding);
		}
		AG_WidgetFocus(bu);
		Advance();
		pushed.values.clear();
		KeyDown(c.agarKey);
		// Checked between down and up: a key that counts holds the state at 1, any other leaves it
		// at 0.
		EXPECT_EQ(bu->state, c.posted.empty() ? 0 : 1) << c.what;
		KeyUp(c.agarKey);
		EXPECT_EQ(pushed.values, c.posted) << c.what;
		EXPECT_EQ(bu->state, 0) << c.what;
		// The flag marks a key being held and must not outlast it.
		EXPECT_EQ(bu->flags & AG_ZOX_BUTTON_KEYDOWN, 0u) << c.what;
	}
}

TEST_F(zoxUIButtonTest, RepeatButtonsFireOnTheMouseAndKeyboardTimelines) {
	struct repeatCase_s {
		bool keyboard;
		std::vector<uint32_t> times; // ms after the press of every post of 1
		int releases;                // posts of 0
	};
	// The mouse repeats first after 300 ms and then every 50, the keyboard after 285 and then
	// every 35. Only the keyboard posts a 0 when released.
	const repeatCase_s cases[] = {
		{false, {0, 300, 350, 400, 450}, 0},
		{true, {0, 285, 320, 355, 390, 425}, 1},
	};
	ag_zox_button* bu = Open(AG_ZOX_BUTTON_REPEAT);
	zox::cActions->BindCommand(13, "*menu_select");
	AG_WidgetFocus(bu);
	Advance();
	struct seen_s {
		uint32_t start = 0;
		std::vector<uint32_t> times;
		int releases = 0;
	};
	// Outlives the loop: the handler stays bound to it for the last check.
	seen_s seen;
	for (const repeatCase_s& c : cases) {
		seen = seen_s{};
		// Taken just before the press, so the recorded times count from it and the first post is
		// at 0.
		seen.start = agtest::Counters().now;
		AG_SetEvent(bu, agEvents::ZoxButtonPushed, [](AG_Event* event) {
			// The bound pointer comes first and the posted state after it.
			auto* s = static_cast<seen_s*>(AG_PTR(1));
			if (AG_INT(2) == 1) {
				s->times.push_back(agtest::Counters().now - s->start);
			} else {
				++s->releases;
			}
		}, "%p", &seen);
		if (c.keyboard) {
			KeyDown(13, 13);
		} else {
			Press(50, 20);
		}
		// 91 steps of 5 ms make 455 ms, which ends before the mouse's next repeat at 500 and the
		// keyboard's at 460. All expected times are multiples of 5, so each one falls on a step.
		for (int i = 0; i < 91; ++i) {
			Advance(5);
		}
		if (c.keyboard) {
			KeyUp(13, 13);
		} else {
			Release(50, 20);
		}
		// Longer than either initial delay, so a timer that survived the release would add another
		// time.
		Advance(500);
		const char* what = c.keyboard ? "keyboard" : "mouse";
		EXPECT_EQ(seen.times, c.times) << what << ": and nothing after the release";
		EXPECT_EQ(seen.releases, c.releases) << what;
		EXPECT_FALSE(AG_TimerIsRunning(&bu->delayTo));
		EXPECT_FALSE(AG_TimerIsRunning(&bu->repeatTo));
	}
	// Turning repeat off stops a repeat in progress.
	Press(50, 20);
	// Exactly the mouse delay, so the button has moved on from the delay timer to the repeat timer
	// and is still held down.
	Advance(300);
	EXPECT_TRUE(AG_TimerIsRunning(&bu->repeatTo));
	AG_ZoxButtonSetRepeatMode(bu, 0);
	EXPECT_FALSE(AG_TimerIsRunning(&bu->delayTo));
	EXPECT_FALSE(AG_TimerIsRunning(&bu->repeatTo));
}

TEST_F(zoxUIButtonTest, HandlerButtonsTakeTheirArgumentsAndAreExclusiveUnlessAsked) {
	struct fnCase_s {
		unsigned flags;
		bool exclusive;
	};
	const fnCase_s cases[] = {{0, true}, {AG_ZOX_BUTTON_NOEXCL, false}};
	for (const fnCase_s& c : cases) {
		// Local to one case while the handler keeps a pointer to it, so the window has to be freed
		// before the end of the loop body.
		struct seen_s {
			std::vector<std::string> calls;
		} seen;
		ag_box* box = OpenWindow(10, 10, 100, 30);
		ag_zox_button* bu = AG_ZoxButtonNewFn(box, c.flags | AG_ZOX_BUTTON_EXPAND, "Quit", nullptr, 12.0f,
			[](AG_Event* event) {
				auto* s = static_cast<seen_s*>(AG_PTR(1));
				s->calls.push_back(std::string(AG_STRING(2)) + " " + std::to_string(AG_INT(3)) + " " +
					std::to_string(AG_INT(4)));
			},
			"%p %s %i", &seen, "menu", 7);
		EXPECT_EQ((bu->flags & AG_ZOX_BUTTON_EXCL) != 0, c.exclusive);
		ShowWindow();
		Click(50, 20);
		// The click posts only once, on release, so the posted 0 follows the bound "menu" and 7.
		EXPECT_EQ(seen.calls, std::vector<std::string>{"menu 7 0"});
		// A non-exclusive button redraws when its bound value changes.
		Advance();
		// Drawing clears the dirty mark, so a mark seen later can only come from the change below.
		Draw();
		ASSERT_EQ(win->dirty, 0);
		// Written directly, without an event. Only a button that polls its value can notice, which
		// an exclusive one does not do.
		bu->state = 1;
		Advance(100);
		Advance(100);
		EXPECT_EQ(win->dirty, c.exclusive ? 0 : 1) << "polling of the state";
		// The tick after the detach frees the button before the variable its handler points to
		// goes away.
		AG_WindowDetach(win);
		Advance();
	}
}

TEST_F(zoxUIButtonTest, SizesFollowPaddingLabelAndIcon) {
	ag_zox_button* bu = AG_ZoxButtonNewS(nullptr, 0, "Apply", nullptr, 12.0f);
	ag_box* box = OpenWindow();
	// Attached only now; the font checked below comes from the style, which needs a window.
	AG_ObjectAttach(box, bu);
	ShowWindow();
	ASSERT_NE(bu->wid.font, nullptr) << "the style gave the button its font";
	const int labelW = Request(bu->lbl).w;
	const int line = bu->wid.font->lineskip;
	ag_size_req r = Request(bu);
	// The paddings add up to 4 + 4 = 8 across and 3 + 3 = 6 down. The height starts from the
	// font's line, not from the label's own request.
	EXPECT_EQ(r.w, labelW + 8);
	EXPECT_EQ(r.h, line + 6);
	// The order is left, right, top, bottom, and -1 leaves a side alone. The horizontal padding
	// becomes 4 + 10 = 14.
	AG_ZoxButtonSetPadding(bu, -1, 10, -1, -1);
	EXPECT_EQ(bu->lPad, 4);
	EXPECT_EQ(bu->rPad, 10) << "only the right side changes";
	EXPECT_EQ(bu->tPad, 3);
	EXPECT_EQ(bu->bPad, 3);
	EXPECT_EQ(Request(bu).w, labelW + 14);
	struct allocCase_s {
		int w, h, result;
	};
	// Less than 2 in either direction is refused. 2 x 2 is accepted although the padding alone is
	// larger. The 60 x 30 entry must stay last, because the label checks below read the layout it
	// leaves behind.
	const allocCase_s cases[] = {{1, 30, -1}, {60, 1, -1}, {0, 0, -1}, {2, 2, 0}, {60, 30, 0}};
	for (const allocCase_s& c : cases) {
		EXPECT_EQ(Allocate(bu, c.w, c.h), c.result) << c.w << " x " << c.h;
	}
	EXPECT_EQ(bu->lbl->wid.x, 4) << "the label sits inside the padding";
	EXPECT_EQ(bu->lbl->wid.y, 3);
	// 60 x 30 less the padding leaves 46 x 24 for the label.
	EXPECT_EQ(bu->lbl->wid.w, 60 - 4 - 10);
	EXPECT_EQ(bu->lbl->wid.h, 30 - 3 - 3);
	// An icon replaces the label and measures the button; the caller keeps
	// its copy.
	AG_Surface* icon = AG_SurfaceStdGL(16, 12);
	AG_ZoxButtonSurface(bu, icon);
	EXPECT_EQ(bu->lbl, nullptr);
	ASSERT_GE(bu->surface, 0);
	EXPECT_NE(bu->wid.surfaces[bu->surface].surface, icon) << "a copy";
	r = Request(bu);
	// Icon plus padding: 16 + 14 = 30 wide and 12 + 6 = 18 high. The font no longer plays a part.
	EXPECT_EQ(r.w, 16 + 14);
	EXPECT_EQ(r.h, 12 + 6);
	// The button now holds this very surface, so the test must not free it.
	AG_ZoxButtonSurfaceNODUP(bu, icon);
	EXPECT_EQ(bu->wid.surfaces[bu->surface].surface, icon) << "taken as it is";
	AG_ZoxButtonTextS(bu, "Back", nullptr, 12.0f);
	EXPECT_EQ(bu->surface, -1) << "text unmaps the icon";
	ASSERT_NE(bu->lbl, nullptr);
	EXPECT_STREQ(bu->lbl->text.c_str(), "Back");
	// Remembered to show that a second text reuses the label object, where going from icon to text
	// had to create one.
	ag_zox_label* kept = bu->lbl;
	AG_ZoxButtonTextS(bu, "Next", nullptr, 12.0f);
	EXPECT_EQ(bu->lbl, kept) << "an existing label only changes its text";
	AG_ZoxButtonText(bu, "Page %d", 3);
	EXPECT_STREQ(bu->lbl->text.c_str(), "Page 3");
	AG_ZoxButtonSetLabelColor(bu, zoxColor(10, 20, 30, 255));
	EXPECT_EQ(bu->lbl->color, zoxColor(10, 20, 30, 255));
	AG_ZoxButtonJustify(bu, AG_TEXT_LEFT);
	EXPECT_EQ(bu->lbl->justify, AG_TEXT_LEFT) << "passed on to the label";
}

TEST_F(zoxUIButtonTest, DrawsARaisedOrSunkBoxAndItsLabel) {
	struct drawCase_s {
		unsigned flags;
		int value;
		bool box;
		int shift; // of the fill
		const char* what;
	};
	// The fill follows the state as read, not the raw value: inverted with 0 looks the same as
	// plain with 1.
	const drawCase_s cases[] = {
		{0, 0, true, AG_SHIFT_RAISED, "released: raised"},
		{0, 1, true, AG_SHIFT_SUNK, "pressed: sunk"},
		{AG_ZOX_BUTTON_INVSTATE, 0, true, AG_SHIFT_SUNK, "inverted, value 0: drawn pressed"},
		{AG_ZOX_BUTTON_INVSTATE, 1, true, AG_SHIFT_RAISED, "inverted, value 1: drawn released"},
		{AG_ZOX_BUTTON_NO_BACKGROUND, 1, false, 0, "no background: the frame and the label"},
	};
	for (const drawCase_s& c : cases) {
		ag_zox_button* bu = Open(c.flags);
		// Set directly, so the drawing is tested without any input or event.
		bu->state = c.value;
		const std::vector<std::string> log = Draw();
		// Worked out from the button's own style, so the test holds for other background colours
		// too.
		const AG_Color fill = AG_ColorShift(bu->wid.style.backgroundColor, c.shift);
		const std::string expected = "DrawRectFilled 10,10,100,30 " + agtest::ColorText(fill);
		int fills = 0;
		for (const std::string& line : log) {
			fills += line == expected ? 1 : 0;
		}
		EXPECT_EQ(fills, c.box ? 1 : 0) << c.what;
		EXPECT_EQ(Count(log, "DrawLine"), 4) << c.what << ": the frame's four sides, with or without the fill";
		// The caption is counted among the engine's draws, apart from the driver's log searched
		// above.
		EXPECT_EQ(recorded, 1) << c.what << ": the caption's text";
		AG_WindowDetach(win);
		Advance();
	}
}

}
