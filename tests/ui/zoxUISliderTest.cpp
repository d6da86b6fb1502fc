// AG_ZoxSliderBar against the recording driver: defaults and bindings, the
// text it writes, positions turned into values by the mouse (drag events
// and the exact ends), stepping on the menu's left and right actions with
// key repeat, sizes, and what a frame draws.
#include "zoxUIWidgetClassesFixture.h"

#include "ui/zoxUISlider.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first member is null, yet the defaults test expects a loaded font from it, so every slider
// here can use this one constant without a font file of its own.
const zoxLabelFont_t kSliderFont = {nullptr, 12.0f};

// Counts the posts of an event without arguments.
struct countSink_s {
	int count = 0;
	// AG_SetEvent stores the sink's address as the first extra argument, which the handler reads
	// back at index 1 because index 0 is the widget. The sink therefore has to be alive whenever
	// the event is posted.
	static void Handler(AG_Event* event) { ++static_cast<countSink_s*>(AG_PTR(1))->count; }
	void Listen(void* widget, const ag_event_def<>& event) { AG_SetEvent(widget, event, Handler, "%p", this); }
};

class zoxUISliderTest : public zoxuitest::WidgetClassesTest<&agZoxSliderBarClass> {
protected:
	// A horizontal slider 200 wide at (0, 0) of a shown window, focused.
	ag_zox_sliderbar* Placed(ag_zox_sliderbar* (*make)(void* parent)) {
		ag_box* client = OpenWindow(0, 0, 200, 100);
		// make is a plain function pointer, so a lambda passed to it can't capture anything. That
		// is why the tests keep their bound values in static variables and reset them at the
		// start; statics also outlive the slider bound to them.
		ag_zox_sliderbar* bar = make(client);
		AG_ZoxSliderBarSetLength(bar, 200);
		ShowWindow();
		AG_WidgetFocus(bar);
		Advance();
		return bar;
	}
	static std::string Text(ag_zox_sliderbar* bar) {
		char text[32];
		AG_ZoxSliderBarText(bar, text, sizeof text);
		return text;
	}
};

TEST_F(zoxUISliderTest, WithoutBindingsItRunsFrom0To100InStepsOf1) {
	ag_zox_sliderbar* bar = AG_ZoxSliderBarNew(nullptr, ZOX_SLIDERBAR_HORIZ, AG_ZOX_SLIDERBAR_HFILL, kSliderFont);
	EXPECT_STREQ(agZoxSliderBarClass.pvt.hier, "AG_Widget:AG_ZoxSliderBar");
	EXPECT_EQ(AG_GetInt(bar, "value"), 0);
	EXPECT_EQ(AG_GetInt(bar, "min"), 0);
	EXPECT_EQ(AG_GetInt(bar, "max"), 100);
	EXPECT_EQ(AG_GetInt(bar, "inc"), 1);
	EXPECT_FALSE(bar->isFloat);
	EXPECT_EQ(bar->barColor, zoxColor(50, 50, 120, 255));
	// AG_WIDGET_EXPAND covers the horizontal and the vertical fill bit, so comparing the masked
	// flags with HFILL alone also proves that the slider does not fill vertically.
	EXPECT_EQ(bar->wid.flags & AG_WIDGET_EXPAND, static_cast<unsigned>(AG_WIDGET_HFILL));
	const unsigned wanted = AG_WIDGET_FOCUSABLE | AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_UNFOCUSED_BUTTONUP |
		AG_WIDGET_TABLE_EMBEDDABLE | AG_WIDGET_USE_TEXT;
	// Masking and comparing with the whole set demands each bit; a plain non-zero test would pass
	// with one of them.
	EXPECT_EQ(bar->wid.flags & wanted, wanted);
	ASSERT_NE(bar->font, nullptr);
	EXPECT_TRUE(bar->font->loaded);
	// The default thickness comes from the toolkit's default font, not from the font the slider
	// was given.
	EXPECT_EQ(bar->width, agDefaultFont->height + 10);
	AG_ObjectDestroy(bar);
}

TEST_F(zoxUISliderTest, TextIsTheValueOrItsPercentage) {
	struct textCase_s {
		bool isFloat;
		unsigned flags;
		float value, min, max;
		const char* text;
	};
	// Percentages are the clamped value's share of the range, cut to a whole number: 1 of 0 to 3
	// is 33, and 0.5 of 0 to 2 is 25. Without the percent flag an integer prints plainly and a
	// float prints with two decimals.
	const textCase_s cases[] = {
		{false, AG_ZOX_SLIDERBAR_PERCENT, 50, 0, 100, "50%"},
		{false, AG_ZOX_SLIDERBAR_PERCENT, 150, 0, 100, "100%"}, // clamped to the range
		{false, AG_ZOX_SLIDERBAR_PERCENT, 1, 0, 3, "33%"},
		{false, AG_ZOX_SLIDERBAR_PERCENT, 5, 5, 5, "0%"}, // an empty range divides nothing
		{false, 0, 7, 0, 10, "7"},
		{true, 0, 0.75f, 0, 1, "0.75"},
		{true, AG_ZOX_SLIDERBAR_PERCENT, 0.5f, 0, 2, "25%"},
		{true, 0, -1.5f, -2, 2, "-1.50"},
	};
	for (const textCase_s& c : cases) {
		// The slider binds to the addresses of these locals, so it is destroyed at the end of each
		// pass, before they go out of scope. Both sets are filled from the same row, and isFloat
		// picks the one that gets bound.
		int iv = static_cast<int>(c.value), imin = static_cast<int>(c.min), imax = static_cast<int>(c.max);
		float fv = c.value, fmin = c.min, fmax = c.max;
		ag_zox_sliderbar* bar = c.isFloat
			? AG_ZoxSliderBarNewFloat(nullptr, ZOX_SLIDERBAR_HORIZ, c.flags, &fv, &fmin, &fmax, nullptr, kSliderFont)
			: AG_ZoxSliderBarNewInt(nullptr, ZOX_SLIDERBAR_HORIZ, c.flags, &iv, &imin, &imax, nullptr, kSliderFont);
		EXPECT_EQ(Text(bar), c.text);
		AG_ObjectDestroy(bar);
	}
}

TEST_F(zoxUISliderTest, MouseSetsTheValueByPositionAndDragsToTheExactEnds) {
	static int value, min, max;
	value = 0;
	min = 0;
	max = 100;
	ag_zox_sliderbar* bar = Placed([](void* parent) {
		return AG_ZoxSliderBarNewInt(parent, ZOX_SLIDERBAR_HORIZ, 0, &value, &min, &max, nullptr, kSliderFont);
	});
	// The expected values below rest on this length: the value is 100 * x / 200, so x 50 gives 25.
	ASSERT_EQ(bar->extent, 200);
	countSink_s changed, begin, end;
	changed.Listen(bar, agEvents::ZoxSliderChanged);
	begin.Listen(bar, agEvents::ZoxSliderDragBegin);
	end.Listen(bar, agEvents::ZoxSliderDragEnd);
	// Three pixels below the top edge, so that the pointer is on the bar for positions between its
	// ends.
	const int y = bar->wid.rView.y1 + 3;
	// The counts are running totals since the start of the test, not the posts made by one step.
	struct step_s {
		int kind; // 0 motion, 1 press, 2 release
		int x;
		int button;
		int value;
		int changes, begins, ends;
	};
	// The rows depend on their order, since each continues from the drag state and value left by
	// the one before. The first accepted press both begins the drag and changes the value, so two
	// counters rise together. At x 199 the result is 99, cut from 99.5; only a position past the
	// end reaches 100. Releasing posts the end of the drag but no change.
	const step_s steps[] = {
		{0, 80, 0, 0, 0, 0, 0},                   // no drag: motion changes nothing
		{1, 50, AG_MOUSE_RIGHT, 0, 0, 0, 0},      // only the left button
		{1, 50, AG_MOUSE_LEFT, 25, 1, 1, 0},
		{0, 101, 0, 50, 2, 1, 0},                 // integer arithmetic: 100 * 101 / 200
		{0, -30, 0, 0, 3, 1, 0},                  // before the start: exactly min
		{0, 199, 0, 99, 4, 1, 0},
		{0, 260, 0, 100, 5, 1, 0},                // past the end: exactly max
		{2, 260, AG_MOUSE_LEFT, 100, 5, 1, 1},
		{0, 20, 0, 100, 5, 1, 1},                 // released
		{2, 20, AG_MOUSE_LEFT, 100, 5, 1, 1},     // no drag to end
	};
	for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
		const step_s& s = steps[i];
		if (s.kind == 0) {
			Motion(s.x, y);
		} else if (s.kind == 1) {
			Press(s.x, y, s.button);
		} else {
			Release(s.x, y, s.button);
		}
		EXPECT_EQ(value, s.value) << "step " << i;
		EXPECT_EQ(changed.count, s.changes) << "step " << i;
		EXPECT_EQ(begin.count, s.begins) << "step " << i;
		EXPECT_EQ(end.count, s.ends) << "step " << i;
	}
	// The value is still 100 from the drag, so a click that was wrongly accepted would show as a
	// changed value or as a drag left running.
	max = 0;
	Press(50, y);
	EXPECT_EQ(value, 100) << "with min equal to max a click does nothing";
	EXPECT_EQ(bar->dragging, 0);
	Release(50, y);
}

TEST_F(zoxUISliderTest, FloatSliderSeeksInFloats) {
	static float value, min, max;
	value = 0.0f;
	min = -1.0f;
	max = 1.0f;
	ag_zox_sliderbar* bar = Placed([](void* parent) {
		return AG_ZoxSliderBarNewFloat(parent, ZOX_SLIDERBAR_HORIZ, 0, &value, &min, &max, nullptr, kSliderFont);
	});
	const int y = bar->wid.rView.y1 + 3;
	// Each expected value is -1 + 2 * x / 200: x 50 gives -0.5, x 101 gives 0.01 and x 1 gives
	// -0.99. The tolerance below absorbs float rounding in that sum.
	const float cases[][2] = {{50, -0.5f}, {101, 0.01f}, {1, -0.99f}};
	for (const auto& c : cases) {
		Press(static_cast<int>(c[0]), y);
		Release(static_cast<int>(c[0]), y);
		EXPECT_NEAR(value, c[1], 1e-5f) << "at x " << c[0];
	}
	// The button stays down through both motions, so they count as one drag. The ends are compared
	// without a tolerance, because a position outside the bar must give min or max itself and not
	// a computed neighbour.
	Press(150, y);
	Motion(-20, y);
	EXPECT_EQ(value, -1.0f) << "before the start: exactly min";
	Motion(300, y);
	EXPECT_EQ(value, 1.0f) << "past the end: exactly max";
	Release(300, y);
}

TEST_F(zoxUISliderTest, BoundKeysStepAtOnceThenAfterTheDelayThenAtTheRepeatInterval) {
	static int value;
	value = 10;
	ag_zox_sliderbar* bar = Placed([](void* parent) {
		// Only the value is bound; with null for the limits the slider keeps its defaults of 0 and
		// 100, which the clamping checks at the end rely on.
		return AG_ZoxSliderBarNewInt(parent, ZOX_SLIDERBAR_HORIZ, 0, &value, nullptr, nullptr, nullptr, kSliderFont);
	});
	ASSERT_TRUE(AG_WidgetIsFocused(bar));
	zox::cActions->BindCommand('d', "menu_right");
	zox::cActions->BindCommand('a', "menu_left");
	// 316 is the engine's number for the button, while the steps below press 369, the toolkit's
	// number for the same one. The key has to be translated back before its binding is looked up.
	zox::cActions->BindCommand(316, "menu_right"); // controller button 0
	AG_ZoxSliderBarSetIntIncrement(bar, 2);
	struct step_s {
		int kind; // 0 key down, 1 key up, 2 time passes (ms)
		int arg;
		int value;
		const char* what;
	};
	// Times add up from the last step of the value. After the press nothing happens at 240 ms, but
	// the step has come at 250; from then on 30 ms is too short and 35 is enough. With an
	// increment of 2, the held key takes 10 through 12, 14 and 16 to 18.
	const step_s steps[] = {
		{0, 'd', 12, "a press steps at once"},
		{2, 240, 12, "not before the keyboard delay"},
		{2, 10, 14, "once the delay has passed"},
		{2, 30, 14, "not before the repeat interval"},
		{2, 5, 16, "then at the repeat interval"},
		{2, 35, 18, "and again"},
		{1, 'd', 18, "releasing stops it"},
		{2, 300, 18, "nothing after the release"},
		{0, 'a', 16, "the left action steps down"},
		{1, 'a', 16, ""},
		{0, 'x', 16, "an unbound key does nothing"},
		{2, 300, 16, "nor starts a repeat"},
		{1, 'x', 16, ""},
		{0, 369, 18, "a controller button bound to the action steps too"},
		{1, 369, 18, ""},
	};
	for (const step_s& s : steps) {
		if (s.kind == 0) {
			KeyDown(s.arg);
		} else if (s.kind == 1) {
			KeyUp(s.arg);
		} else {
			Advance(static_cast<uint32_t>(s.arg));
		}
		EXPECT_EQ(value, s.value) << s.what;
	}
	// Clamped at the ends in the binding's type.
	value = 99;
	// 99 + 2 would be 101, so the step is cut to 100; further down, 1 - 2 is cut to 0 in the same
	// way.
	KeyDown('d');
	EXPECT_EQ(value, 100);
	KeyUp('d');
	value = 1;
	// No release follows, so the key still counts as held when the focus is taken away.
	KeyDown('a');
	EXPECT_EQ(value, 0);
	// Losing the focus stops a held key's repeat.
	AG_WidgetUnfocus(bar);
	// 300 ms is longer than the first delay, so a repeat that survived would have fired by now.
	// The value is already at min, which makes the timer check the one that shows the repeat has
	// ended.
	Advance(300);
	EXPECT_EQ(value, 0);
	EXPECT_FALSE(AG_TimerIsRunning(&bar->moveTimer));
}

TEST_F(zoxUISliderTest, AFloatSliderStepsByAFractionalIncrement) {
	static float value, min, max;
	value = 0.5f;
	min = 0.0f;
	max = 1.0f;
	ag_zox_sliderbar* bar = Placed([](void* parent) {
		return AG_ZoxSliderBarNewFloat(parent, ZOX_SLIDERBAR_HORIZ, 0, &value, &min, &max, nullptr, kSliderFont);
	});
	zox::cActions->BindCommand('d', "menu_right");
	zox::cActions->BindCommand('a', "menu_left");
	// 0.015625 is 1/64, which a float holds exactly. One step up from 0.5 gives 0.515625, and two
	// steps down from there give 0.484375. Cut to a whole number it would be 0 and nothing would
	// move.
	AG_ZoxSliderBarSetRealIncrement(bar, 0.015625f);
	KeyDown('d');
	KeyUp('d');
	EXPECT_FLOAT_EQ(value, 0.515625f) << "the increment is kept as a float, not cut to a whole number";
	KeyDown('a');
	KeyUp('a');
	KeyDown('a');
	KeyUp('a');
	EXPECT_FLOAT_EQ(value, 0.484375f);
}

TEST_F(zoxUISliderTest, HidingStopsTheRepeat) {
	ag_zox_sliderbar* bar = Placed([](void* parent) {
		return AG_ZoxSliderBarNew(parent, ZOX_SLIDERBAR_HORIZ, 0, kSliderFont);
	});
	zox::cActions->BindCommand('d', "menu_right");
	// The key is never released, so hiding the slider is the only thing that can stop the timer.
	KeyDown('d');
	EXPECT_TRUE(AG_TimerIsRunning(&bar->moveTimer));
	AG_WidgetHide(bar);
	EXPECT_FALSE(AG_TimerIsRunning(&bar->moveTimer));
}

TEST_F(zoxUISliderTest, RequestFollowsTheAxisAndThinAllocationsAreRefused) {
	struct sizeCase_s {
		zox_sliderbar_type type;
		int w, h;
	};
	// The thickness is set to 24 and the length is left at its default, which asks for 300 along
	// the slider's axis.
	const sizeCase_s cases[] = {{ZOX_SLIDERBAR_HORIZ, 300, 24}, {ZOX_SLIDERBAR_VERT, 24, 300}};
	for (const sizeCase_s& c : cases) {
		ag_zox_sliderbar* bar = AG_ZoxSliderBarNew(nullptr, c.type, 0, kSliderFont);
		AG_ZoxSliderBarSetWidth(bar, 24);
		const ag_size_req r = Request(bar);
		EXPECT_EQ(r.w, c.w);
		EXPECT_EQ(r.h, c.h);
		// Both directions refuse an allocation that is below the thickness in either dimension,
		// not just across the bar. The extent, in contrast, follows the axis alone.
		EXPECT_EQ(Allocate(bar, 23, 100), -1) << "narrower than the bar's thickness";
		EXPECT_EQ(Allocate(bar, 100, 23), -1);
		EXPECT_EQ(Allocate(bar, 120, 80), 0);
		EXPECT_EQ(bar->extent, c.type == ZOX_SLIDERBAR_HORIZ ? 120 : 80);
		AG_ObjectDestroy(bar);
	}
}

TEST_F(zoxUISliderTest, FrameDrawsTheSunkenBoxTheFillAndTheText) {
	static int value, min, max;
	value = 50;
	min = 0;
	max = 100;
	ag_zox_sliderbar* bar = Placed([](void* parent) {
		return AG_ZoxSliderBarNewInt(parent, ZOX_SLIDERBAR_HORIZ, 0, &value, &min, &max, nullptr, kSliderFont);
	});
	const AG_Rect2 v = bar->wid.rView;
	struct frameCase_s {
		int value, max;
		zoxColor colour;
		std::string fill; // the fill's log line, empty for none
		int engineDraws;
	};
	// The fill keeps 2 pixels clear of the box on each side, so 4 come off the height.
	const std::string inner = std::to_string(v.h - 4);
	// The inset leaves 200 - 4 = 196 pixels for the fill: 50 of 100 gives 98, 25 gives 49, and 150
	// is clamped to the full 196. A colour with alpha below 255 goes through the blended call
	// instead of the filled one.
	const frameCase_s cases[] = {
		{50, 100, zoxColor(50, 50, 120, 255), "DrawRectFilled 2,2,98," + inner + " #323278FF", 1},
		{150, 100, zoxColor(50, 50, 120, 255), "DrawRectFilled 2,2,196," + inner + " #323278FF", 1},
		{25, 100, zoxColor(255, 0, 0, 128), "DrawRectBlended 2,2,49," + inner + " #FF000080 2 5", 1},
		{0, 100, zoxColor(50, 50, 120, 255), "", 1},
		{50, 0, zoxColor(50, 50, 120, 255), "", 0}, // an empty range: box only
	};
	for (const frameCase_s& c : cases) {
		// The slider reads its bound variables when it draws, so writing the statics is enough to
		// set up a case.
		value = c.value;
		max = c.max;
		AG_ZoxSliderBarSetBarColor(bar, c.colour);
		const std::vector<std::string> log = Draw();
		int fills = 0;
		// A case without a fill has no line to look for and starts as found; the count of fills
		// then proves that nothing was drawn.
		bool found = c.fill.empty();
		for (const std::string& line : log) {
			// Fills are recognised by colour alone, so one with wrong geometry is still counted
			// and the exact line is reported as missing.
			if (line.find("#323278") != std::string::npos || line.find("#FF0000") != std::string::npos) {
				++fills;
				found = found || line == c.fill;
			}
		}
		EXPECT_TRUE(found) << "value " << c.value << ": no \"" << c.fill << "\"";
		EXPECT_EQ(fills, c.fill.empty() ? 0 : 1) << "value " << c.value;
		EXPECT_EQ(recorded, c.engineDraws) << "value " << c.value << ": the text is one engine draw";
		EXPECT_GT(Count(log, "DrawLine"), 0) << "the sunken box's edges";
	}
}

TEST_F(zoxUISliderTest, VerticalFillRunsFromTheValuesPlaceToTheBottomInset) {
	static int value;
	value = 25;
	ag_box* client = OpenWindow(0, 0, 100, 300);
	ag_zox_sliderbar* bar =
		AG_ZoxSliderBarNewInt(client, ZOX_SLIDERBAR_VERT, 0, &value, nullptr, nullptr, nullptr, kSliderFont);
	// 204 less the two insets of 2 leaves 200, which keeps the expected pixels whole.
	AG_ZoxSliderBarSetLength(bar, 204);
	ShowWindow();
	const AG_Rect2 v = bar->wid.rView;
	ASSERT_EQ(v.h, 204);
	// (204 - 4) / 4 = 50 below the inset, down to the inset above the bottom.
	const std::string fill = "DrawRectFilled 2,52," + std::to_string(v.w - 4) + ",150 #323278FF";
	EXPECT_EQ(Count(Draw(), fill), 1) << fill;
	// The pointer is halfway down, and 100 * 102 / 204 is 50; x is only 3, so a slider that used
	// it would give a far smaller value.
	Press(v.x1 + 3, v.y1 + 102);
	EXPECT_EQ(value, 50) << "a vertical slider takes the pointer's y";
	Release(v.x1 + 3, v.y1 + 102);
}

TEST_F(zoxUISliderTest, ShownSliderPollsItsBindingsUnlessToldNot) {
	static int value;
	value = 1;
	struct pollCase_s {
		unsigned flags;
		int dirty;
	};
	const pollCase_s cases[] = {{0, 1}, {AG_ZOX_SLIDERBAR_NO_REDRAW, 0}};
	for (const pollCase_s& c : cases) {
		ag_box* client = OpenWindow();
		AG_ZoxSliderBarNewInt(client, ZOX_SLIDERBAR_HORIZ, c.flags, &value, nullptr, nullptr, nullptr, kSliderFont);
		ShowWindow();
		Advance(150);
		// The first wait and draw let the slider see the starting value and settle. Only then is
		// the flag cleared, so a later non-zero can come only from a change after this point.
		Draw();
		win->dirty = 0;
		Advance(150);
		ASSERT_EQ(win->dirty, 0) << "nothing changed yet";
		// The variable is written directly, not through the slider, so polling is the only way it
		// can notice. The static carries over to the second case, which starts at 6.
		value += 5;
		Advance(150);
		EXPECT_EQ(win->dirty, c.dirty) << "flags " << c.flags;
		AG_ObjectDestroy(win);
	}
}

}
