// The slider, colour picker, viewport, checkbox, image and scroll box on the
// real OpenGL device (under Xvfb; skipped without a display), drawn through
// the UI layer a frame after they were recorded on the game thread: the
// slider's fill and text, the picker's field kept to its rectangle with its
// marker, the viewport clearing only its rectangle with the widgets after it
// back in 2D, the check mark from the pack's own "gfx/check.png", pictures
// at the allocated width with their proportions, and an options-like screen
// put together from every engine widget.
#include "support/FileEnvironment.h"
#include "ui/zoxUI.h"

#include "platform/zoxPlatformInput.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUICollapseBox.h"
#include "ui/zoxUIColorPicker.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIDriver.h"
#include "ui/zoxUIGLFixture.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUISlider.h"
#include "ui/zoxUIViewport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Lays out engine widgets in a real window and judges them by the pixels they leave.
// PicturesGLEnvironment prepares what the tests share: the window's size, the check mark's file
// and the registered fixed_box class. The tests build their widgets, call Settle() to have them
// laid out and drawn, then screen.Read() to fetch the frame, and probe it at points worked out
// from the widgets' rView. That order matters: rView has no useful value before layout, and a
// later change to a widget shows only after another Settle() and Read(). Grey 64, 64, 64 is the
// bare window in these probes.
constexpr int UI_WIDGET_PICTURES_GL_WIDTH = 480;
constexpr int UI_WIDGET_PICTURES_GL_HEIGHT = 360;
const zoxLabelFont_t kFont = {nullptr, 12.0f};

// A container of a fixed size that gives its one child the whole of it: a
// scroll box inside one keeps that size whatever its rows ask for.
struct fixed_box {
	// Has to stay the first member: the toolkit handles the object through pointers to its base,
	// and the callbacks below cast the same address to both ag_object and fixed_box.
	ag_widget wid;
	int w, h;
};
// Starts from a zeroed class, so the callbacks not assigned here stay null. The ones assigned
// capture nothing, which lets them convert to plain function pointers.
ag_widget_class g_fixedBoxClass = [] {
	ag_widget_class c{};
	c.name = "Agar(Widget:TestFixedBox)";
	c.size = sizeof(fixed_box);
	c.SizeRequest = [](void* obj, ag_size_req* r) {
		r->w = static_cast<fixed_box*>(obj)->w;
		r->h = static_cast<fixed_box*>(obj)->h;
	};
	c.SizeAllocate = [](void* obj, const ag_size_alloc* a) {
		// Only the first child is given a rectangle, at 0, 0 of this box; a second child would get
		// neither a place here nor a draw below. With no child there is nothing to do and the
		// allocation still succeeds.
		if (ag_object* child = static_cast<ag_object*>(obj)->firstChild) {
			ag_size_alloc whole = {a->w, a->h, 0, 0};
			AG_WidgetSizeAlloc(child, &whole);
		}
		return 0;
	};
	c.Draw = [](void* obj) {
		// A container passes the drawing on to its child itself.
		if (ag_object* child = static_cast<ag_object*>(obj)->firstChild) {
			AG_WidgetDraw(child);
		}
	};
	return c;
}();

fixed_box* FixedBoxNew(void* parent, int w, int h) {
	// The object is allocated from the class's size, so its sizes can only be filled in
	// afterwards; that has to be done before the first layout asks for them.
	fixed_box* box = static_cast<fixed_box*>(AG_ObjectNew(parent, nullptr, &g_fixedBoxClass));
	box->w = w;
	box->h = h;
	return box;
}

class PicturesGLEnvironment : public UIGLEnvironment {
public:
	// The device window has the size that screen reads back, so a widget's rView can be used
	// directly as pixel positions.
	PicturesGLEnvironment() : UIGLEnvironment(&GLTestWindowOfSize<UI_WIDGET_PICTURES_GL_WIDTH, UI_WIDGET_PICTURES_GL_HEIGHT>) {}

protected:
	// The check box's mark, as the data pack carries it.
	void InstallPackFiles() override {
		// copy_file throws when the source is missing or the target already exists, so base has to
		// be a fresh directory that already holds gfx.
		std::filesystem::copy_file(std::filesystem::path(ZOX_GENERATED_DIR) / "gfx/check.png", base / "gfx/check.png");
	}
	// Registration has to come before the first FixedBoxNew; a failure is passed on as false.
	bool AfterStart() override { return AG_RegisterClass(&g_fixedBoxClass) == 0; }
};

::testing::Environment* const s_uiWidgetPicturesGLEnvironment = AddFileEnvironment(__FILE__, new PicturesGLEnvironment());

// Compares the first three channels one by one and ignores alpha. The limit is inclusive: 64 with
// a tolerance of 2 accepts 62 to 66.
bool Near(const rgba_t& p, int r, int g, int b, int tolerance = 12) {
	return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

class WidgetPicturesGL : public UIGLTest {
protected:
	screen_s screen{UI_WIDGET_PICTURES_GL_WIDTH, UI_WIDGET_PICTURES_GL_HEIGHT, {}};
};

TEST_F(WidgetPicturesGL, SliderFillsInProportionAndWritesItsValueOverTheBar) {
	ag_box* box = OpenWindow(AG_Rect{20, 20, 280, 100}, 20);
	// Static because the sliders are bound to these addresses and may still read them after the
	// test's body has returned.
	static int value = 25;
	static int percent = 50;
	// A static's initialiser runs only once, so the values are set again for a run that repeats
	// the test.
	value = 25;
	percent = 50;
	ag_zox_sliderbar* plain =
		AG_ZoxSliderBarNewInt(box, ZOX_SLIDERBAR_HORIZ, AG_ZOX_SLIDERBAR_HFILL, &value, nullptr, nullptr, nullptr, kFont);
	ag_zox_sliderbar* empty = AG_ZoxSliderBarNewInt(box, ZOX_SLIDERBAR_HORIZ,
		AG_ZOX_SLIDERBAR_HFILL | AG_ZOX_SLIDERBAR_PERCENT, &percent, nullptr, nullptr, nullptr, kFont);
	AG_SetInt(empty, "max", 0); // min equal to max: box only
	Settle();
	SaveOpaqueShot("widgets_slider");
	screen.Read();
	const AG_Rect2& v = plain->wid.rView;
	// The box takes 2 pixels at each end and the value 25 of 100 fills a quarter of the rest: a
	// bar 240 wide fills 236 / 4 = 59 pixels and ends 61 from its left edge.
	const int fillEnd = v.x1 + 2 + (v.w - 4) / 4;
	EXPECT_TRUE(Near(screen.At(v.x1 + 4, v.y1 + 4), 50, 50, 120, 2)) << PixelText(screen.At(v.x1 + 4, v.y1 + 4));
	EXPECT_TRUE(Near(screen.At(fillEnd - 2, v.y2 - 4), 50, 50, 120, 2)) << "the fill reaches a quarter of the bar";
	// The two probes stand 2 pixels on either side of the computed end. The tolerance is wider
	// here, so a colour merely close to the fill's also fails.
	EXPECT_FALSE(Near(screen.At(fillEnd + 2, v.y1 + 4), 50, 50, 120, 6)) << "and stops there";
	EXPECT_FALSE(Near(screen.At(v.x2 - 4, v.y1 + 4), 64, 64, 64, 2)) << "the sunken box covers the whole widget";
	auto white = [](const rgba_t& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
	auto black = [](const rgba_t& p) { return p[0] < 20 && p[1] < 20 && p[2] < 20; };
	const int cx = (v.x1 + v.x2) / 2;
	// Looks only at a strip around the bar's centre, and asks for a minimum count because smoothed
	// glyph edges leave few fully white pixels.
	EXPECT_GT(screen.Count(cx - 12, v.y1, 24, v.h, white), 10) << "\"25\" written in white in the middle";
	EXPECT_GT(screen.Count(cx - 12, v.y1, 26, v.h, black), 5) << "over its black shadow";
	EXPECT_EQ(screen.Count(v.x1 + 4, v.y1, 40, v.h, white), 0) << "nothing written at the left";
	const AG_Rect2& e = empty->wid.rView;
	EXPECT_EQ(screen.Count(e.x1, e.y1, e.w, e.h, white), 0) << "an empty range writes no text";
	EXPECT_EQ(screen.Count(e.x1, e.y1, e.w, e.h, [](const rgba_t& p) { return Near(p, 50, 50, 120, 2); }), 0)
		<< "and fills nothing";
}

TEST_F(WidgetPicturesGL, ColourPickerPaintsItsFieldOnlyInsideItsRectangleWithTheMarker) {
	ag_box* box = OpenWindow(AG_Rect{40, 30, 160, 180}, 4);
	AG_ZoxColorPicker* picker = AG_ZoxColorPickerNew(box, zoxColor(255, 0, 0, 255));
	// Without the vertical fill the picker takes its requested 120 of the window's 180 pixels,
	// which leaves room for the slider below it.
	picker->wid.flags &= ~AG_WIDGET_VFILL;
	picker->requestedHeight = 120;
	ag_zox_sliderbar* after = AG_ZoxSliderBarNew(box, ZOX_SLIDERBAR_HORIZ, AG_ZOX_SLIDERBAR_HFILL, kFont);
	// A value of 100 fills the bar to its right end, where the probe below looks for the fill's
	// colour.
	AG_SetInt(after, "value", 100);
	Settle();
	screen.Read();
	const AG_Rect2& v = picker->wid.rView;
	ASSERT_EQ(v.h, 120);
	struct probe_s {
		int x, y;
		int r, g, b;
		const char* what;
	};
	// Saturation grows from left to right and value from bottom to top. At the centre both are one
	// half, so red is 255 * 0.5 = 127 and the other channels are 127 * (1 - 0.5), about 64. The
	// tolerance of 20 covers probes lying a pixel or two inside the corners.
	const probe_s probes[] = {
		{v.x2 - 2, v.y1 + 1, 255, 0, 0, "top right: the hue at full saturation and value"},
		{v.x1 + 1, v.y1 + 1, 255, 255, 255, "top left: white"},
		{v.x1 + 1, v.y2 - 1, 0, 0, 0, "bottom left: black"},
		{v.x2 - 2, v.y2 - 1, 0, 0, 0, "bottom right: black"},
		{(v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2, 127, 64, 64, "half saturation, half value"},
		{v.x1 - 6, v.y1 + 40, 64, 64, 64, "left of the rectangle: untouched"},
		{v.x1 + 40, v.y1 - 6, 64, 64, 64, "above it: untouched"},
	};
	for (const probe_s& p : probes) {
		EXPECT_TRUE(Near(screen.At(p.x, p.y), p.r, p.g, p.b, 20)) << p.what << ": " << PixelText(screen.At(p.x, p.y));
	}
	// The marker: a 32-pixel white square around the picked point, here the
	// top right corner (saturation 1, value 1).
	auto white = [](const rgba_t& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
	// With the point in the corner, only the marker's lower left part falls inside the field. The
	// strip covers columns x2 - 18 to x2 - 15, so it holds the edge at x2 - 16.
	EXPECT_GT(screen.Count(v.x2 - 18, v.y1, 4, 20, white), 8) << "the marker's left edge, 16 left of the point";
	const AG_Rect2& s = after->wid.rView;
	EXPECT_TRUE(Near(screen.At(s.x2 - 4, s.y1 + 4), 50, 50, 120, 2))
		<< "the slider after the picker draws in 2D again: " << PixelText(screen.At(s.x2 - 4, s.y1 + 4));
	// A click at the centre: the point and the marker move, the colour follows.
	const int cx = (v.x1 + v.x2) / 2;
	const int cy = (v.y1 + v.y2) / 2;
	const inputEvent_s down{inputEvent_s::MOUSE_DOWN, 1, cx, cy};
	const inputEvent_s up{inputEvent_s::MOUSE_UP, 1, cx, cy};
	// Press and release are both handled before the next frame, so the marker's new place can be
	// read only after the Settle() that follows.
	zoxUI::ProcessInput(&down);
	zoxUI::ProcessInput(&up);
	Settle();
	SaveOpaqueShot("widgets_colorpicker");
	screen.Read();
	// Half saturation and half value of the red hue again: 127 and 127 * 0.5 = 63. The margin of 2
	// allows for the centre being rounded to a whole pixel.
	EXPECT_NEAR(picker->colour.r, 127, 2);
	EXPECT_NEAR(picker->colour.g, 63, 2);
	EXPECT_GT(screen.Count(cx + 14, cy - 10, 4, 20, white), 8) << "the marker's right edge, 16 right of the point";
	// The colour under the point is about 127, 63, 63, so white here would mean a filled square.
	EXPECT_FALSE(white(screen.At(cx, cy))) << "the marker is an outline";
}

TEST_F(WidgetPicturesGL, ViewportClearsOnlyItsRectangleAndTheWidgetsAfterItDrawIn2D) {
	ag_box* box = OpenWindow(AG_Rect{30, 20, 200, 200}, 6);
	AG_ZoxViewPort* opaque = AG_ZoxViewportNew(box, 0);
	// Without the expand flag the viewport keeps its preferred size, leaving window to the right
	// of it for the "untouched" probe.
	opaque->wid.flags &= ~AG_WIDGET_EXPAND;
	opaque->preferredWidth = 120;
	opaque->preferredHeight = 60;
	opaque->background = zoxColor(0, 0, 255, 255);
	AG_ZoxViewPort* clear = AG_ZoxViewportNew(box, 0);
	clear->wid.flags &= ~AG_WIDGET_EXPAND;
	clear->preferredHeight = 40;
	// Red with alpha 0: a clear that ignored the alpha would show up as red against the grey
	// window.
	clear->background = zoxColor(255, 0, 0, 0);
	ag_zox_sliderbar* after = AG_ZoxSliderBarNew(box, ZOX_SLIDERBAR_HORIZ, AG_ZOX_SLIDERBAR_HFILL, kFont);
	AG_SetInt(after, "value", 100);
	// The owner draws a green square in the middle of the opaque view with
	// the view's matrices: 200 units in front of the camera, which the
	// angles at 0 turn to look down -y.
	static int owned = 0;
	owned = 0;
	// Two moments are involved. The handler runs while the frame is recorded and counts itself;
	// the inner function is queued and runs later, in its place between the viewport's own
	// commands, when the view's matrices are in force.
	AG_SetEvent(opaque, agEvents::ZoxViewportDraw, [](AG_Event*) {
		++owned;
		zoxRender::cCommands->AddCommand([] {
			// A white texture leaves the quad's green unchanged. With culling and depth off,
			// neither the order of the corners nor earlier depth values can hide it.
			zoxRender::g_cWhiteTexture.Get()->Bind();
			zoxRHI::cState->SetCull(false);
			zoxRHI::cState->SetDepth(false);
			zoxRenderUtils::DrawQuad(zoxVec3(-20, -200, -20), zoxVec3(20, -200, -20), zoxVec3(-20, -200, 20),
				zoxVec3(20, -200, 20), zoxColor(0, 255, 0, 255));
		});
	}, nullptr);
	Settle();
	SaveOpaqueShot("widgets_viewport");
	screen.Read();
	const AG_Rect2& v = opaque->wid.rView;
	EXPECT_GT(owned, 0);
	EXPECT_TRUE(Near(screen.At(v.x1 + 1, v.y1 + 1), 0, 0, 255, 2)) << "cleared inside: " << PixelText(screen.At(v.x1 + 1, v.y1 + 1));
	EXPECT_TRUE(Near(screen.At(v.x2 - 2, v.y2 - 2), 0, 0, 255, 2)) << "to its far corner";
	EXPECT_TRUE(Near(screen.At(v.x2 + 3, v.y1 + 10), 64, 64, 64, 2)) << "right of it: untouched";
	EXPECT_TRUE(Near(screen.At(v.x1 - 3, v.y1 + 10), 64, 64, 64, 2)) << "left of it: untouched";
	EXPECT_TRUE(Near(screen.At((v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2), 0, 255, 0, 2))
		<< "the owner's drawing in the middle of the view: " << PixelText(screen.At((v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2));
	// Counts green in the view's rectangle grown by 20 pixels at the sides and 10 above and below,
	// then in the rectangle alone. Equal counts mean that none lies outside.
	EXPECT_EQ(screen.Count(v.x1 - 20, v.y1 - 10, v.w + 40, v.h + 20,
				  [](const rgba_t& p) { return Near(p, 0, 255, 0, 2); }),
		screen.Count(v.x1, v.y1, v.w, v.h, [](const rgba_t& p) { return Near(p, 0, 255, 0, 2); }))
		<< "the owner's drawing is cut at the view's edges";
	const AG_Rect2& c = clear->wid.rView;
	EXPECT_TRUE(Near(screen.At(c.x1 + 5, c.y1 + 5), 64, 64, 64, 2)) << "a transparent background clears nothing";
	const AG_Rect2& s = after->wid.rView;
	EXPECT_TRUE(Near(screen.At(s.x2 - 4, s.y1 + 4), 50, 50, 120, 2))
		<< "the slider after the viewports draws in 2D at its place: " << PixelText(screen.At(s.x2 - 4, s.y1 + 4));
}

TEST_F(WidgetPicturesGL, CheckMarkFromThePackShowsInsideItsBoxOnlyWhileChecked) {
	ag_box* box = OpenWindow(AG_Rect{20, 20, 200, 80}, 10);
	AG_ZoxCheckbox* on = AG_ZoxCheckboxNewS(box, AG_CHECKBOX_SET | AG_CHECKBOX_HFILL, "Subtitles");
	AG_ZoxCheckbox* off = AG_ZoxCheckboxNewS(box, AG_CHECKBOX_HFILL, "Vertical sync");
	Settle();
	SaveOpaqueShot("widgets_checkbox");
	screen.Read();
	// Green has to exceed both red and blue by more than 30, so grey and white pixels, such as the
	// window's 64, 64, 64, never count.
	auto green = [](const rgba_t& p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
	const AG_Rect2& a = on->checkbox.wid.rView;
	const AG_Rect2& b = off->checkbox.wid.rView;
	const int lineHeight = on->checkbox.wid.font->lineskip;
	// The stock box: a line's height square at the left, centred on the height.
	const int boxY = a.y1 + (a.h - lineHeight) / 2;
	EXPECT_GT(screen.Count(a.x1, boxY, lineHeight, lineHeight, green), 20) << "the tick in its box";
	// The larger area, 4 pixels higher and lower and 20 wider than the widget, may hold no more
	// green than the box alone.
	EXPECT_EQ(screen.Count(a.x1, a.y1 - 4, a.w + 20, a.h + 8, green),
		screen.Count(a.x1, boxY, lineHeight, lineHeight, green))
		<< "and nowhere else: not over the label's first letter, no line under the label";
	EXPECT_EQ(screen.Count(b.x1, b.y1, b.w, b.h, green), 0) << "an unchecked box shows no mark";
	// The rectangle b is a reference into the widget, so it still holds the current position after
	// this second Settle().
	AG_ZoxCheckboxToggle(off);
	Settle();
	screen.Read();
	EXPECT_GT(screen.Count(b.x1, b.y1 + (b.h - lineHeight) / 2, lineHeight, lineHeight, green), 20)
		<< "checked later, it shows in its box";
}

TEST_F(WidgetPicturesGL, PictureKeepsItsProportionsInsideItsAllocation) {
	// 64 x 32: red on the left half, blue on the right.
	zoxImage picture(64, 32, TCM_RGBA);
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < 64; ++x) {
			// Rows are TexWidth() pixels apart, which need not equal the picture's 64, and a pixel
			// takes 4 bytes.
			uint8_t* p = picture.Data() + (static_cast<size_t>(y) * picture.TexWidth() + x) * 4;
			p[0] = x < 32 ? 255 : 0;
			p[1] = 0;
			p[2] = x < 32 ? 0 : 255;
			p[3] = 255;
		}
	}
	ag_box* box = OpenWindow(AG_Rect{20, 20, 204, 150});
	AG_ZoxImage* wide = AG_ZoxImageNew(box, &picture, zoxStr("_widePicture"), 1.0f, zoxColor::white);
	wide->wid.flags |= AG_WIDGET_HFILL;
	AG_ZoxImage* tinted = AG_ZoxImageNew(box, &picture, zoxStr("_tintedPicture"), 1.0f, zoxColor(255, 255, 255, 128));
	Settle();
	SaveOpaqueShot("widgets_image");
	screen.Read();
	const AG_Rect2& v = wide->wid.rView;
	// The 204 are the left padding of 4 and the 200 pixels used in the centring below.
	ASSERT_EQ(v.w, 204);
	ASSERT_LT(v.h, 40) << "the allocation follows the request: the picture's share of a 320 x 240 window";
	// 200 wide would make it 100 high, past the allocation: it is fitted to
	// the allocated height (less the top padding of 4) at twice that width,
	// centred in the 200 pixels right of the left padding.
	const int h = v.h - 4;
	const int w = 2 * h;
	const int x = v.x1 + 4 + (200 - w) / 2;
	const int y = v.y1 + 4;
	EXPECT_TRUE(Near(screen.At(x + 2, y + 2), 255, 0, 0, 2)) << PixelText(screen.At(x + 2, y + 2));
	// The probes keep 3 pixels away from the middle seam, where scaling can mix the two colours.
	EXPECT_TRUE(Near(screen.At(x + w / 2 - 3, y + h - 3), 255, 0, 0, 2)) << "the left half is red";
	EXPECT_TRUE(Near(screen.At(x + w / 2 + 3, y + 2), 0, 0, 255, 2)) << "then blue";
	EXPECT_TRUE(Near(screen.At(x + w - 3, y + h - 3), 0, 0, 255, 2)) << "to its right edge";
	EXPECT_TRUE(Near(screen.At(x - 3, y + 2), 64, 64, 64, 2)) << "left of it: the window";
	EXPECT_TRUE(Near(screen.At(x + w + 3, y + 2), 64, 64, 64, 2)) << "right of it: the window";
	auto drawn = [](const rgba_t& p) { return Near(p, 255, 0, 0, 2) || Near(p, 0, 0, 255, 2); };
	// The tinted picture comes next in the box and may lie in this area. Its alpha of 128 blends
	// it with the grey to about 160, 32, 32 on the red half, which the tolerance of 2 does not
	// take for the opaque picture.
	EXPECT_EQ(screen.Count(v.x1, v.y2, v.w, UI_WIDGET_PICTURES_GL_HEIGHT - v.y2, drawn), 0) << "nothing drawn below the allocation";
	(void)tinted;
}

TEST_F(WidgetPicturesGL, PictureStillLoadingDrawsNothingUntilItsDeviceTextureExists) {
	zoxImage picture(64, 32, TCM_RGBA);
	// Fills the whole texture, TexWidth() by TexHeight(), so that filtering at an edge finds the
	// same orange everywhere.
	for (size_t i = 0; i < static_cast<size_t>(picture.TexWidth()) * picture.TexHeight(); ++i) {
		uint8_t* p = picture.Data() + i * 4;
		p[0] = 255;
		p[1] = 160;
		p[2] = 0;
		p[3] = 255;
	}
	// Its sizes are known, its device texture not made yet.
	zoxTexturePtr loading(new zoxTextureRenderResource());
	loading->OnInit(); // listed, so the last reference deletes it
	// Gives the widget sizes to lay itself out with, while there is still nothing to bind for
	// drawing.
	loading->SetLayout(64, 32, 64, 32, RPF_RGBA8);
	ag_box* box = OpenWindow(AG_Rect{20, 20, 204, 150});
	AG_ZoxImage* image = AG_ZoxImageNew(box, loading, 1.0f, zoxColor::white);
	image->wid.flags |= AG_WIDGET_HFILL;
	Settle();
	screen.Read();
	const AG_Rect2& v = image->wid.rView;
	// Counts every pixel that differs from the bare window, so a placeholder of whatever colour
	// would be noticed as well.
	EXPECT_EQ(screen.Count(v.x1, v.y1, v.w, v.h, [](const rgba_t& p) { return !Near(p, 64, 64, 64, 2); }), 0)
		<< "neither the picture nor the checkerboard while it loads";
	// Completes the same object the widget already refers to, so the picture appears without the
	// widget being told or replaced.
	loading->InitFromImage(picture, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR);
	Settle();
	screen.Read();
	// The probe is the middle of the picture's area: the top padding of 4 is skipped and the
	// remaining height halved.
	EXPECT_TRUE(Near(screen.At((v.x1 + v.x2) / 2, v.y1 + 4 + (v.h - 4) / 2), 255, 160, 0, 2)) << "drawn once it exists";
	// Drops the widget's reference, which would otherwise hold the texture until the widget goes;
	// the local one ends with the test.
	image->texture = zoxTexturePtr();
}

TEST_F(WidgetPicturesGL, AnOptionsScreenOfEveryEngineWidget) {
	ag_window* win = AG_WindowNew(0);
	AG_WindowSetCaptionS(win, "Options");
	ag_box* top = AG_BoxNewVert(win, AG_BOX_EXPAND);
	AG_BoxSetSpacing(top, 3);
	ag_zox_label* title = AG_ZoxLabelNew(top, AG_ZOX_LABEL_HFILL, "Video and sound", nullptr, 14.0f);
	AG_ZoxLabelJustify(title, AG_TEXT_CENTER);
	title->shadowed = true;
	ag_box* columns = AG_BoxNewHoriz(top, AG_BOX_EXPAND);
	AG_BoxSetPadding(columns, 0);
	// The fixed box stays 112 high while ten rows are added below, five labels and five sliders,
	// so the scroll box has to overflow and show its track.
	AG_ZoxScrollBox* rows = AG_ZoxScrollBoxNew(FixedBoxNew(columns, 300, 112), AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	// All five sliders are bound to the one volume, and the gamma slider to its value and both
	// limits by address, so these are static as well.
	static int volume = 70;
	static float gamma = 1.25f;
	static float gammaMin = 0.5f;
	static float gammaMax = 2.0f;
	const char* names[] = {"Music", "Effects", "Voices", "Movies", "Announcer"};
	for (const char* name : names) {
		AG_ZoxLabelNew(rows, 0, name, nullptr, 11.0f);
		ag_zox_sliderbar* bar = AG_ZoxSliderBarNewInt(rows, ZOX_SLIDERBAR_HORIZ,
			AG_ZOX_SLIDERBAR_HFILL | AG_ZOX_SLIDERBAR_PERCENT, &volume, nullptr, nullptr, nullptr, kFont);
		AG_ZoxSliderBarSetWidth(bar, 16);
	}
	// Scrolled by 20, the first rows begin above the box's top and have to be cut there.
	AG_ZoxScrollBoxSetOffset(rows, 20);
	ag_box* right = AG_BoxNewVert(columns, AG_BOX_VFILL);
	AG_BoxSetPadding(right, 2);
	AG_ZoxViewPort* preview = AG_ZoxViewportNew(right, 0);
	preview->wid.flags &= ~AG_WIDGET_EXPAND;
	preview->preferredWidth = 130;
	preview->preferredHeight = 36;
	preview->background = zoxColor(20, 30, 70, 255);
	AG_ZoxColorPicker* picker = AG_ZoxColorPickerNew(right, zoxColor(40, 160, 255, 255));
	picker->wid.flags &= ~AG_WIDGET_EXPAND;
	picker->requestedWidth = 130;
	picker->requestedHeight = 44;
	zoxImage swatch(32, 16, TCM_RGBA);
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 32; ++x) {
			uint8_t* p = swatch.Data() + (static_cast<size_t>(y) * swatch.TexWidth() + x) * 4;
			// The steps stay within a byte: 31 * 8 = 248 for red, 255 - 248 = 7 for the lowest
			// green and 15 * 16 = 240 for blue.
			p[0] = static_cast<uint8_t>(x * 8);
			p[1] = static_cast<uint8_t>(255 - x * 8);
			p[2] = static_cast<uint8_t>(y * 16);
			p[3] = 255;
		}
	}
	AG_ZoxImage* image = AG_ZoxImageNew(right, &swatch, zoxStr("_optionsSwatch"), 3.0f, zoxColor::white);
	image->wid.flags |= AG_WIDGET_HFILL;
	ag_zox_sliderbar* gammaBar = AG_ZoxSliderBarNewFloat(top, ZOX_SLIDERBAR_HORIZ, AG_ZOX_SLIDERBAR_HFILL, &gamma,
		&gammaMin, &gammaMax, nullptr, kFont);
	ag_box* checks = AG_BoxNewHoriz(top, AG_BOX_HFILL | AG_BOX_HOMOGENOUS);
	AG_ZoxCheckbox* subtitles = AG_ZoxCheckboxNewS(checks, AG_CHECKBOX_SET, "Subtitles");
	AG_ZoxCheckbox* vsync = AG_ZoxCheckboxNewS(checks, 0, "Vsync");
	ag_box* row = AG_BoxNewHoriz(top, AG_BOX_HFILL);
	ag_zox_label* qualityLabel = AG_ZoxLabelNew(row, 0, "Quality", nullptr, 12.0f);
	ag_zox_cycleBox* quality = AG_ZoxCycleBoxNew(row, AG_ZOX_CYCLEBOX_HFILL | AG_ZOX_CYCLEBOX_VFILL);
	for (const char* name : {"Low", "Medium", "High"}) {
		AG_ZoxCycleBoxAddLabel(quality, AG_ZoxLabelNew(quality, 0, name, nullptr, 12.0f));
	}
	AG_ZoxCycleBoxSetPos(quality, 1);
	ag_zox_collapseBox* advanced = AG_ZoxCollapseBoxNew(top, "Advanced");
	// The label's parent is the collapse box's inner box, not the collapse box itself.
	AG_ZoxLabelNew(advanced->box, 0, "Anti-aliasing: SMAA", nullptr, 12.0f);
	ag_box* buttons = AG_BoxNewHoriz(top, AG_BOX_HFILL | AG_BOX_HOMOGENOUS);
	ag_zox_button* apply = AG_ZoxButtonNewS(buttons, AG_ZOX_BUTTON_HFILL, "Apply", nullptr, 12.0f);
	ag_zox_button* back = AG_ZoxButtonNewS(buttons, AG_ZOX_BUTTON_HFILL, "Back", nullptr, 12.0f);
	// Set once all the widgets exist. 8 + 464 = 472 and 6 + 348 = 354 keep the window within the
	// 480 x 360 screen, with the same margins on the opposite sides.
	AG_WindowSetGeometryRect(win, AG_Rect{8, 6, 464, 348}, 1);
	AG_WindowShow(win);
	Settle();
	SaveOpaqueShot("widgets_all_options");
	screen.Read();
	const AG_Rect2& p = preview->wid.rView;
	EXPECT_TRUE(Near(screen.At(p.x1 + 2, p.y1 + 2), 20, 30, 70, 2)) << "the viewport's background";
	const AG_Rect2& c = picker->wid.rView;
	EXPECT_FALSE(Near(screen.At(c.x2 - 2, c.y1 + 1), 64, 64, 64, 8)) << "the picker's field";
	const AG_Rect2& r = rows->wid.rView;
	// Searches a strip 16 wide that starts 12 pixels inside the right edge, leaving out 20 rows at
	// the top and at the bottom: 72 of the 112 rows remain.
	EXPECT_GT(screen.Count(r.x2 - 12, r.y1 + 20, 16, r.h - 40, [](const rgba_t& q) { return Near(q, 96, 96, 96, 2); }),
		20)
		<< "the scroll box's track: its rows overflow";

	// No widget's rectangle overlaps another's.
	const struct placed_s {
		const char* what;
		const ag_widget* widget;
	} placed[] = {
		{"title", &title->wid}, {"volume rows", &rows->wid}, {"preview", &preview->wid}, {"picker", &picker->wid},
		{"swatch", &image->wid}, {"gamma", &gammaBar->wid}, {"subtitles", &subtitles->checkbox.wid},
		{"vsync", &vsync->checkbox.wid}, {"quality label", &qualityLabel->wid}, {"quality", &quality->wid},
		{"advanced", &advanced->wid}, {"apply", &apply->wid}, {"back", &back->wid},
	};
	for (const placed_s& one : placed) {
		for (const placed_s& other : placed) {
			// Comparing addresses within the array skips a widget against itself and tests each
			// pair once: 13 widgets make 78 pairs.
			if (&one >= &other) {
				continue;
			}
			const AG_Rect2& u = one.widget->rView;
			const AG_Rect2& o = other.widget->rView;
			// The comparisons are strict, so rectangles that only touch pass: one ending at x2 =
			// 100 and another starting at x1 = 100 do not overlap.
			const bool overlap = u.x1 < o.x2 && o.x1 < u.x2 && u.y1 < o.y2 && o.y1 < u.y2;
			EXPECT_FALSE(overlap) << one.what << " (" << u.x1 << "," << u.y1 << " " << u.w << "x" << u.h << ") overlaps "
								  << other.what << " (" << o.x1 << "," << o.y1 << " " << o.w << "x" << o.h << ")";
		}
	}
	// Nor does any drawing leave its rectangle: the swatch stays above the
	// gamma slider (its colours never reach the slider's rectangle).
	const AG_Rect2& g = gammaBar->wid.rView;
	const AG_Rect2& sw = image->wid.rView;
	// Takes the swatch's columns and the slider's rows. The swatch's pixels 0 to 13 match the
	// test, the last with red 104 and green 151; the slider's fill of 50, 50, 120 does not.
	EXPECT_EQ(screen.Count(sw.x1, g.y1, sw.w, g.h, [](const rgba_t& q) { return q[1] > 150 && q[0] < 120; }), 0)
		<< "the swatch's green does not show over the slider";
	// The tick in its box.
	const AG_Rect2& t = subtitles->checkbox.wid.rView;
	const int side = subtitles->checkbox.wid.font->lineskip;
	auto green = [](const rgba_t& q) { return q[1] > q[0] + 30 && q[1] > q[2] + 30; };
	// Starts one line height from the left, just past the square box, and reaches 3 pixels above
	// and below the widget.
	EXPECT_EQ(screen.Count(t.x1 + side, t.y1 - 3, t.w, t.h + 6, green), 0) << "the tick stays inside its box";
	// The cycle box's value on its label's line (both words' ascenders start on one row).
	auto bright = [](const rgba_t& q) { return q[0] > 140 && q[1] > 140 && q[2] > 140; };
	const AG_Rect2& ql = qualityLabel->wid.rView;
	const AG_Rect2& qv = quality->wid.rView;
	// Each top is the first row holding a bright pixel; -1 stands for none found so far and keeps
	// the scan going.
	int labelTop = -1;
	int valueTop = -1;
	// Begins 6 rows above the rectangle, so that text drawn too high is found where it really
	// starts.
	for (int y = ql.y1 - 6; y < ql.y2 + 6 && labelTop < 0; ++y) {
		labelTop = screen.Count(ql.x1, y, ql.w, 1, bright) > 0 ? y : -1;
	}
	for (int y = qv.y1 - 6; y < qv.y2 + 6 && valueTop < 0; ++y) {
		// Leaves out 20 columns at both ends, so that only the middle of the cycle box, where the
		// value is written, can set the row.
		valueTop = screen.Count(qv.x1 + 20, y, qv.w - 40, 1, bright) > 0 ? y : -1;
	}
	EXPECT_NEAR(valueTop, labelTop, 1) << "the value sits on its label's line";
}

}
