// AG_ZoxColorPicker against the recording driver: the colour it starts
// from as hue, saturation and value, clicks moving the picked point with
// the colour following at the next draw, its size, and the picture kept to
// its own rectangle with the GUI's 2D state restored.
#include "zoxUIWidgetClassesFixture.h"

#include "ui/zoxUIColorPicker.h"

#include <gtest/gtest.h>


namespace {

// Checks a picker that keeps its colour as hue, saturation and inverse value, each from 0 to 1. A
// click sets saturation from its horizontal place and inverse value from its vertical one. The RGB
// colour is worked out from them only at the next draw, so the tests look at it both before and
// after Draw.
class zoxUIColorPickerTest : public zoxuitest::WidgetClassesTest<&agZoxColorPickerClass> {
protected:
	AG_ZoxColorPicker* Placed(int x, int y, int w, int h, const zoxColor& colour) {
		OpenWindow(x, y, w, h);
		// The window's first child is removed so that the picker fills the whole client area and
		// click positions divide evenly into fractions.
		AG_ObjectDestroy(AGWIDGET(win)->obj.firstChild);
		AG_ZoxColorPicker* picker = AG_ZoxColorPickerNew(win, colour);
		ShowWindow();
		return picker;
	}
};

TEST_F(zoxUIColorPickerTest, StartsFromTheColourAsHueSaturationAndInverseValue) {
	struct colourCase_s {
		zoxColor colour;
		float hue, saturation, inverseValue;
	};
	// Hue is a fraction of the full circle, so green at 120 of 360 degrees is 1/3. Greys have no
	// hue or saturation of their own and must give 0 for both.
	const colourCase_s cases[] = {
		{zoxColor(255, 0, 0, 255), 0.0f, 1.0f, 0.0f},
		{zoxColor(0, 255, 0, 255), 1.0f / 3.0f, 1.0f, 0.0f},
		{zoxColor(0, 0, 128, 255), 2.0f / 3.0f, 1.0f, 1.0f - 128.0f / 255.0f},
		{zoxColor(255, 255, 255, 255), 0.0f, 0.0f, 0.0f},
		{zoxColor(0, 0, 0, 255), 0.0f, 0.0f, 1.0f},
	};
	for (const colourCase_s& c : cases) {
		AG_ZoxColorPicker* picker = AG_ZoxColorPickerNew(nullptr, c.colour);
		EXPECT_NEAR(picker->hue, c.hue, 1e-3f) << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
		EXPECT_NEAR(picker->saturation, c.saturation, 1e-3f);
		EXPECT_NEAR(picker->inverseValue, c.inverseValue, 1e-3f);
		EXPECT_EQ(picker->colour, c.colour);
		// Created without a parent, so the test itself has to destroy it.
		AG_ObjectDestroy(picker);
	}
}

TEST_F(zoxUIColorPickerTest, ClickMovesThePointAndTheColourFollowsAtTheNextDraw) {
	AG_ZoxColorPicker* picker = Placed(20, 10, 200, 100, zoxColor(255, 0, 0, 255));
	EXPECT_STREQ(agZoxColorPickerClass.pvt.hier, "AG_Widget:AG_ZoxColorPicker");
	EXPECT_EQ(picker->wid.flags & AG_WIDGET_EXPAND, static_cast<unsigned>(AG_WIDGET_EXPAND));
	const ag_size_req r = Request(picker);
	EXPECT_EQ(r.w, 100);
	EXPECT_EQ(r.h, 100);
	struct clickCase_s {
		int x, y, button;
		float saturation, inverseValue;
		zoxColor colour;
	};
	// The picker covers 200 x 100 from (20, 10). The click at (120, 60) gives 100/200 = 0.5 and
	// 50/100 = 0.5. At hue 0 that makes red 0.5 * 255 = 127, and green and blue half of that, 63.
	const clickCase_s cases[] = {
		{120, 60, AG_MOUSE_LEFT, 0.5f, 0.5f, zoxColor(127, 63, 63, 255)},
		{21, 11, AG_MOUSE_RIGHT, 0.005f, 0.01f, zoxColor(252, 250, 250, 255)}, // any button
		{219, 109, AG_MOUSE_LEFT, 0.995f, 0.99f, zoxColor(2, 0, 0, 255)},
	};
	for (const clickCase_s& c : cases) {
		const zoxColor before = picker->colour;
		Click(c.x, c.y, c.button);
		EXPECT_NEAR(picker->saturation, c.saturation, 1e-4f) << "click at " << c.x << "," << c.y;
		EXPECT_NEAR(picker->inverseValue, c.inverseValue, 1e-4f);
		EXPECT_EQ(picker->colour, before) << "the colour waits for the next draw";
		Advance();
		EXPECT_TRUE(AG_WidgetIsFocused(picker)) << "a click focuses it";
		Draw();
		// One step of difference is allowed for rounding from float to byte.
		EXPECT_NEAR(picker->colour.r, c.colour.r, 1) << "click at " << c.x << "," << c.y;
		EXPECT_NEAR(picker->colour.g, c.colour.g, 1);
		EXPECT_NEAR(picker->colour.b, c.colour.b, 1);
	}
	EXPECT_EQ(Allocate(picker, 0, 10), -1);
}

TEST_F(zoxUIColorPickerTest, PictureIsOneCommandAndThe2DStateComesBack) {
	Placed(30, 300, 160, 120, zoxColor(0, 255, 0, 255));
	const std::vector<std::string> log = Draw();
	EXPECT_EQ(recorded, 1) << "the picture is one render command on the drawing thread";
	// The picture changes the 2D state, so a second BeginRendering has to follow it for whatever
	// is drawn next.
	EXPECT_EQ(Count(log, "BeginRendering"), 2) << "the frame's, then the picker's restoring the 2D state";
}

}
