// AG_ZoxViewPort against the recording driver, its device steps run at once
// on the main thread into a logging render state: the device viewport and
// scissor measured from the window's bottom, the clear only when the
// background shows, the owner's draw between them, the rotation from its
// angles and the GUI's 2D state restored afterwards.
#include "zoxUIWidgetClassesFixture.h"

#include "ui/zoxUIViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Drives a single viewport widget and checks what its drawing leaves behind. Placed opens a
// window, gives the viewport the whole of it and shows it, and Frame() then draws it on the test's
// own thread. Results come from three places: state.log for device steps and the owner's callback,
// the toolkit driver's log that Frame() returns, and the widget's view, which is refreshed by
// drawing. Device steps reach state.log only after UseLoggingState(), and the fixture's TearDown
// puts the previous render state back.
class zoxUIViewportTest : public zoxuitest::WidgetClassesTest<&agZoxViewportClass> {
protected:
	// A viewport of w x h at (x, y) of a 640 x 480 display.
	AG_ZoxViewPort* Placed(int x, int y, int w, int h) {
		OpenWindow(x, y, w, h);
		// Removes the vertical box OpenWindow made, so that the viewport is the window's only
		// child and its rectangle is the w x h asked for.
		AG_ObjectDestroy(AGWIDGET(win)->obj.firstChild);
		AG_ZoxViewPort* viewport = AG_ZoxViewportNew(win, 0);
		ShowWindow();
		return viewport;
	}
	// Gives the index of the first equal line, or -1 when there is none, so two results can be
	// compared to tell which step came first.
	static int Find(const std::vector<std::string>& log, const std::string& line) {
		const auto found = std::find(log.begin(), log.end(), line);
		return found == log.end() ? -1 : static_cast<int>(found - log.begin());
	}
	static void OwnerDraws(AG_Event* event) {
		// Argument 1 is the pointer passed with "%p" in AG_SetEvent. Writing into the same log as
		// the device steps is what makes their order visible.
		static_cast<zoxuitest::LoggingRenderState*>(AG_PTR(1))->log.push_back("owner draws");
	}
};

TEST_F(zoxUIViewportTest, DefaultsFollowTheWidgetFrame) {
	AG_ZoxViewPort* viewport = AG_ZoxViewportNew(nullptr, 0);
	EXPECT_STREQ(agZoxViewportClass.pvt.hier, "AG_Widget:AG_ZoxViewport");
	EXPECT_EQ(viewport->wid.flags & (AG_WIDGET_FOCUSABLE | AG_WIDGET_EXPAND),
		static_cast<unsigned>(AG_WIDGET_FOCUSABLE | AG_WIDGET_EXPAND));
	const ag_size_req r = Request(viewport);
	EXPECT_EQ(r.w, 100);
	EXPECT_EQ(r.h, 100);
	EXPECT_EQ(viewport->fov, 90.0f);
	EXPECT_EQ(viewport->view.m_fZFar, 20000.0f);
	EXPECT_EQ(viewport->view.m_fZNear, 12.5f);
	EXPECT_EQ(viewport->background, zoxColor(0, 0, 0, 255));
	// An allocation with either side 0 is refused with -1, while a single pixel is accepted.
	EXPECT_EQ(Allocate(viewport, 0, 50), -1);
	EXPECT_EQ(Allocate(viewport, 50, 0), -1);
	EXPECT_EQ(Allocate(viewport, 1, 1), 0);
	// Created without a parent, so no window destroys it for the test.
	AG_ObjectDestroy(viewport);
}

TEST_F(zoxUIViewportTest, DeviceViewportAndScissorAreTheRectangleFromTheBottom) {
	// The expected y is 480 - (y + h): 480 - (0 + 100) = 380, 480 - (300 + 180) = 0 and 480 - (50
	// + 32) = 398.
	struct placeCase_s {
		int x, y, w, h;
		std::string viewport;
		std::string scissor;
	};
	// Display and window are 480 high.
	const placeCase_s cases[] = {
		{0, 0, 200, 100, "Viewport 0,380,200,100", "Scissor 0,380,200,100"},
		{40, 300, 120, 180, "Viewport 40,0,120,180", "Scissor 40,0,120,180"},
		{10, 50, 64, 32, "Viewport 10,398,64,32", "Scissor 10,398,64,32"},
	};
	app.app.m_iWidth = 640;
	app.app.m_iHeight = 480;
	UseLoggingState();
	for (const placeCase_s& c : cases) {
		AG_ZoxViewPort* viewport = Placed(c.x, c.y, c.w, c.h);
		AG_SetEvent(viewport, agEvents::ZoxViewportDraw, OwnerDraws, "%p", &state);
		// Drops what placing and showing the window may have logged, so the indices and the count
		// of one belong to the single frame below.
		state.log.clear();
		Frame();
		const int viewportAt = Find(state.log, c.viewport);
		const int scissorAt = Find(state.log, c.scissor);
		const int ownerAt = Find(state.log, "owner draws");
		ASSERT_GE(viewportAt, 0) << c.viewport << " missing";
		ASSERT_GE(scissorAt, 0) << c.scissor << " missing";
		EXPECT_LT(viewportAt, ownerAt);
		EXPECT_LT(scissorAt, ownerAt) << "the owner draws inside the scissor";
		EXPECT_EQ(std::count(state.log.begin(), state.log.end(), "owner draws"), 1);
		// Guards the two reads that follow: with the owner's line at index 2 the log needs at
		// least 5 lines.
		ASSERT_GT(static_cast<int>(state.log.size()), ownerAt + 2);
		EXPECT_EQ(state.log[ownerAt + 1], "ResetViewport");
		EXPECT_EQ(state.log[ownerAt + 2], "ScissorOff");
		EXPECT_FLOAT_EQ(viewport->view.m_fWidth, static_cast<float>(c.w));
		EXPECT_FLOAT_EQ(viewport->view.m_fHeight, static_cast<float>(c.h));
		EXPECT_FLOAT_EQ(viewport->view.m_fAspect, static_cast<float>(c.w) / c.h);
		// Placed overwrites win, so this case's window has to go first, or its viewport would
		// still be there in the next case.
		AG_ObjectDestroy(win);
	}
}

TEST_F(zoxUIViewportTest, ClearingBlendsOnlyWhenTheBackgroundShowsAndThe2DStateComesBack) {
	struct clearCase_s {
		zoxColor background;
		int blendPushes;
	};
	// Alpha alone decides: 255 and 128 both push the blending mode once, and 0 skips the clear
	// although its colour is white.
	const clearCase_s cases[] = {{zoxColor(0, 0, 0, 255), 1}, {zoxColor(20, 40, 60, 128), 1},
		{zoxColor(255, 255, 255, 0), 0}};
	AG_ZoxViewPort* viewport = Placed(0, 0, 200, 100);
	for (const clearCase_s& c : cases) {
		viewport->background = c.background;
		const std::vector<std::string> log = Frame();
		EXPECT_EQ(Count(log, "PushBlendingMode 2 5"), c.blendPushes) << "alpha " << int(c.background.a);
		EXPECT_EQ(Count(log, "PopBlendingMode"), c.blendPushes);
		EXPECT_EQ(Count(log, "BeginRendering"), 2) << "the frame's, then the viewport's restoring the 2D state";
		EXPECT_EQ(agRenderingContext, 0) << "the frame ended";
	}
}

TEST_F(zoxUIViewportTest, RotationComesFromTheThreeAngles) {
	struct angleCase_s {
		float a, b, c;
		zoxQuat q;
	};
	const float pi = zoxAngle::PI;
	// The third angle has half a turn added: -pi / 2 + pi = pi / 2 about z, whose quaternion is
	// sin and cos of pi / 4, both 0.7071. The first angle changes sign, so -pi / 2 turns by +pi /
	// 2 about x.
	const angleCase_s cases[] = {
		{0, 0, 0, zoxQuat(0, 0, 1, 0)},     // the third angle turned by a half turn
		{0, 0, -pi, zoxQuat(0, 0, 0, 1)},   // back to no turn
		{0, 0, -pi / 2, zoxQuat(0, 0, 0.70710677f, 0.70710677f)},
		{-pi / 2, 0, -pi, zoxQuat(0.70710677f, 0, 0, 0.70710677f)}, // the first angle negated
	};
	for (const angleCase_s& c : cases) {
		const zoxQuat q = AG_ZoxViewportRotation(c.a, c.b, c.c);
		// Compared component by component, which fixes the sign too: q and -q are the same
		// rotation but would not both pass.
		EXPECT_NEAR(q.x, c.q.x, 1e-5f) << c.a << " " << c.b << " " << c.c;
		EXPECT_NEAR(q.y, c.q.y, 1e-5f);
		EXPECT_NEAR(q.z, c.q.z, 1e-5f);
		EXPECT_NEAR(q.w, c.q.w, 1e-5f);
	}
	AG_ZoxViewPort* viewport = Placed(0, 0, 200, 100);
	Frame();
	EXPECT_NEAR(viewport->view.m_qRotation.z, 1.0f, 1e-5f) << "a draw points the view with its angles";
	// The view is set up while drawing, so the flag shows in it only after another Frame().
	viewport->flags = AG_ZOX_VIEWPORT_TOPDOWN;
	Frame();
	EXPECT_NEAR(viewport->view.m_qRotation.y, 0.70710677f, 1e-5f) << "the fixed top-down camera";
	EXPECT_NEAR(viewport->view.m_qRotation.z, 0.70710677f, 1e-5f);
	// Element 15, the last of the matrix, is 1 in an orthographic projection and 0 in a
	// perspective one.
	EXPECT_EQ(viewport->view.m_current.projection[3 * 4 + 3], 1.0f) << "an orthographic projection";
}

}
