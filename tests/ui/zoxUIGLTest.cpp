// The UI layer on the real OpenGL device (under Xvfb; skipped without a
// display): driver primitives recorded on the game thread draw a frame later,
// a window of boxes and labels draws through the driver, a device restart
// under an open window draws the same picture again, and engine input events
// reach the right widget through the translation.
#include "support/FileEnvironment.h"
#include "ui/zoxUI.h"

#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIDriver.h"
#include "ui/zoxUIGLFixture.h"
#include "ui/zoxUIUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws UI frames on the real device and judges them by the pixels read back. Work is recorded on
// the game thread with RecordFrame and reaches the screen only when NextFrame runs it, so each
// probe comes after that call. UIFrame does both for the whole toolkit, and a newly opened window
// needs one extra frame before it shows. The driver, the engine pointer and the batching switch
// are shared by all tests here, so a test that changes one puts it back. Windows left open are
// closed by the fixture.
constexpr int UI_GL_WIDTH = 320;
constexpr int UI_GL_HEIGHT = 240;

::testing::Environment* const s_uiGLEnvironment =
	AddFileEnvironment(__FILE__, new UIGLEnvironment(&GLTestWindowOfSize<UI_GL_WIDTH, UI_GL_HEIGHT>));

// Colours are compared as "r,g,b" text, so that a failure prints readable numbers. Both overloads
// must give the same form, because pixels are compared with style colours.
std::string Text(const rgba_t& p) {
	return PixelText(p);
}

std::string Text(const AG_Color& c) {
	return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class UIGL : public UIGLTest {
protected:
	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, UI_GL_HEIGHT); }
	// Reads the screen one pixel at a time, row by row. That suits a window or a label; Picture
	// fetches the full frame in a single read.
	static std::vector<rgba_t> Area(int x, int y, int w, int h) {
		std::vector<rgba_t> pixels;
		for (int row = y; row < y + h; ++row) {
			for (int column = x; column < x + w; ++column) {
				pixels.push_back(At(column, row));
			}
		}
		return pixels;
	}
	// The whole window in one read, rows from the top.
	static std::vector<rgba_t> Picture() {
		std::vector<rgba_t> rows(static_cast<size_t>(UI_GL_WIDTH) * UI_GL_HEIGHT);
		zoxGL::gl.ReadPixels(0, 0, UI_GL_WIDTH, UI_GL_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
		return rows;
	}
	// The edges themselves count as outside, so a point that passes is at least one pixel away
	// from the neighbouring widget.
	static bool Inside(const ag_widget* w, int x, int y) {
		return x > w->rView.x1 && x < w->rView.x2 && y > w->rView.y1 && y < w->rView.y2;
	}
};

TEST_F(UIGL, PrimitivesRecordedOnTheGameThreadDrawOneFrameLater) {
	ag_driver* drv = zoxUI::m_pDriver;
	AG_Surface* green = AG_SurfaceStdGL(8, 8);
	for (int y = 0; y < 8; ++y) {
		for (int x = 0; x < 8; ++x) {
			AG_SurfacePutPixel(green, x, y, AG_MapPixelRGBA(green->format, 0, 255, 0, 255));
		}
	}
	// Taken before recording, so the check below sees only what the blit adds and leaves behind.
	const unsigned texturesBefore = zoxUIDriver::TextureCount();
	RecordFrame([&] {
		agDriverZoxRHI.BeginRendering(drv);
		const AG_Rect red = {10, 20, 5, 4};
		agDriverZoxRHI.FillRect(drv, &red, AG_Color{255, 0, 0, 255});
		agDriverZoxRHI.BlitSurface(drv, nullptr, green, 40, 20);
		AG_Color blue[] = {{0, 0, 255, 255}};
		agDriverZoxRHI.DrawArrowUp(drv, 80, 40, 7, blue);
		agDriverZoxRHI.DrawLineH(drv, 100, 140, 30, AG_Color{255, 255, 0, 255});
		// Clipped: only the part inside (200, 10, 20, 20) shows.
		const AG_Rect clip = {200, 10, 20, 20};
		// The clip spans x 200 to 219 and y 10 to 29, while the white fill spans 190 to 249 and 0
		// to 59. That makes (205, 15) white, and (195, 15) and (205, 35) stay grey.
		agDriverZoxRHI.PushClipRect(drv, &clip);
		const AG_Rect wide = {190, 0, 60, 60};
		agDriverZoxRHI.FillRect(drv, &wide, AG_Color{255, 255, 255, 255});
		agDriverZoxRHI.PopClipRect(drv);
		agDriverZoxRHI.EndRendering(drv);
	});
	EXPECT_EQ(zoxUIDriver::TextureCount(), texturesBefore) << "the blit's temporary texture left the map at once";
	// Nothing has run yet: what shows is the previous frame's clear or less.
	EXPECT_NE(Text(At(12, 21)), "255,0,0");
	NextFrame();
	SaveOpaqueShot("ui_primitives");
	struct probe_s {
		int x, y;
		rgba_t colour;
		const char* what;
	};
	// Probes come in pairs, one inside a shape and one just past it. The fill covers x 10 to 14,
	// so 14 is red and 16 is grey; the blit covers 40 to 47, so 47 is green and 49 is grey.
	const probe_s probes[] = {
		{10, 20, {255, 0, 0, 255}, "fill's top-left corner"},
		{14, 22, {255, 0, 0, 255}, "fill inside its last column"},
		{16, 22, kGrey, "right of the fill"},
		{41, 21, {0, 255, 0, 255}, "blit whose map entry went while recording"},
		{47, 27, {0, 255, 0, 255}, "blit's far corner"},
		{49, 29, kGrey, "past the blit"},
		{80, 41, {0, 0, 255, 255}, "arrow's middle"},
		{70, 41, kGrey, "left of the arrow"},
		{120, 30, {255, 255, 0, 255}, "horizontal line"},
		{205, 15, {255, 255, 255, 255}, "inside the clip"},
		{195, 15, kGrey, "left of the clip"},
		{205, 35, kGrey, "below the clip"},
	};
	for (const probe_s& p : probes) {
		EXPECT_EQ(Text(At(p.x, p.y)), Text(p.colour)) << p.what << " at (" << p.x << ", " << p.y << ")";
	}
	AG_SurfaceFree(green);
}

// Handles to the parts of the options window that tests look at. They dangle once the window is
// closed or the layer shut down.
struct optionsWindow_s {
	ag_window* win;
	ag_checkbox* check;
	ag_label* label;
};

optionsWindow_s OpenOptions() {
	optionsWindow_s o{};
	o.win = AG_WindowNew(0);
	AG_WindowSetCaptionS(o.win, "Options");
	ag_box* box = AG_BoxNewVert(o.win, AG_BOX_EXPAND);
	o.label = AG_LabelNewS(box, 0, "Video settings");
	o.check = AG_CheckboxNewS(box, 0, "Fullscreen");
	// The window covers x 40 to 259 and y 30 to 169. The tests rely on this: (150, 100) lies near
	// its middle, (250, 160) just inside its corner and (20, 20) outside.
	AG_WindowSetGeometryRect(o.win, AG_Rect{40, 30, 220, 140}, 1);
	AG_WindowShow(o.win);
	return o;
}

TEST_F(UIGL, AWindowOfBoxesAndLabelsDrawsThroughTheDriverOneFrameAfterItOpens) {
	const optionsWindow_s o = OpenOptions();
	EXPECT_TRUE(zoxUI::Active());
	// A window opened now is not drawn in this frame, so its middle still shows the clear colour.
	// The two frames after it bring the window up.
	UIFrame();
	EXPECT_EQ(Text(At(150, 100)), Text(kGrey)) << "the first frame with a window draws none";
	UIFrame();
	UIFrame();
	SaveOpaqueShot("ui_window");
	const AG_Color background = o.win->wid.style.backgroundColor;
	(void)background;
	EXPECT_NE(Text(At(250, 160)), Text(kGrey)) << "the window's client area";
	EXPECT_EQ(Text(At(20, 20)), Text(kGrey)) << "outside the window";
	// The label's text: pixels inside its rectangle that are neither the
	// window's nor the clear colour.
	const ag_widget& lw = o.label->wid;
	// Any pixel that is neither background nor clear colour counts as ink, smoothed glyph edges
	// included, so the test does not depend on the text colour.
	int inked = 0;
	for (const rgba_t& p : Area(lw.rView.x1, lw.rView.y1, lw.rView.x2 - lw.rView.x1, lw.rView.y2 - lw.rView.y1)) {
		inked += Text(p) != Text(background) && Text(p) != Text(kGrey) ? 1 : 0;
	}
	EXPECT_GT(inked, 20) << "the label's glyphs reached the screen";
}

TEST_F(UIGL, ShutdownReleasesWhatTheLayerMadeAndItStartsAgainAsNew) {
	OpenOptions();
	UIFrame();
	UIFrame();
	UIFrame();
	// Textures and heap bytes must exist before the shutdown, or the zero counts after it would
	// prove nothing.
	ASSERT_GT(zoxUIDriver::TextureCount(), 0u);
	ASSERT_GT(hb_ui.MemoryCounter(), 0);
	// Both modes are switched on so that Shutdown has something to reset.
	zoxUI::m_bDoBinding = true;
	zoxUI::m_bUseVirtualMouse = true;
	zoxUI::Shutdown();

	// The spot is the middle of the window that was open, where a press would have been consumed
	// before the shutdown.
	const inputEvent_s press{inputEvent_s::MOUSE_DOWN, 1, 150, 100};
	// The values are gathered while the array is built, straight after Shutdown, and checked in
	// the loop. One failing entry therefore does not hide the others.
	const struct {
		const char* what;
		bool holds;
	} left[] = {
		{"the layer still reports itself started", zoxUI::IsInit()},
		{"the toolkit's core is still up", AG_CoreInited()},
		{"binding mode outlived the layer", zoxUI::m_bDoBinding},
		{"the virtual mouse outlived the layer", zoxUI::m_bUseVirtualMouse},
		{"a press over the closed window was taken", zoxUI::ProcessInput(&press)},
	};
	for (const auto& l : left) {
		EXPECT_FALSE(l.holds) << l.what;
	}
	EXPECT_EQ(zoxUIDriver::TextureCount(), 0u) << "textures the driver still holds";
	EXPECT_EQ(hb_ui.MemoryCounter(), 0) << "bytes still held in the heap \"ui\"";

	// The environment starts the layer only once per file, so this start also serves the tests
	// that run after this one.
	ASSERT_TRUE(zoxUI::Init()) << AG_GetError();
	EXPECT_NE(AG_LookupClass("AG_ZoxLabel"), nullptr) << "the engine's widget classes were not registered again";
	// The first window went with the old layer, so a new one is opened and its own label is
	// checked.
	const optionsWindow_s o = OpenOptions();
	UIFrame();
	EXPECT_EQ(Text(At(150, 100)), Text(kGrey)) << "the first frame with a window of the new start draws none";
	UIFrame();
	UIFrame();
	const ag_widget& lw = o.label->wid;
	int inked = 0;
	for (const rgba_t& p : Area(lw.rView.x1, lw.rView.y1, lw.rView.x2 - lw.rView.x1, lw.rView.y2 - lw.rView.y1)) {
		inked += Text(p) != Text(o.win->wid.style.backgroundColor) && Text(p) != Text(kGrey) ? 1 : 0;
	}
	EXPECT_GT(inked, 20) << "the label of the new start reached the screen";
}

TEST_F(UIGL, ADeviceRestartUnderAnOpenWindowDrawsTheSamePicture) {
	OpenOptions();
	UIFrame();
	UIFrame();
	UIFrame();
	// Exactly the window's rectangle, taken once the window is fully drawn.
	const std::vector<rgba_t> before = Area(40, 30, 220, 140);
	ASSERT_GT(zoxUIDriver::TextureCount(), 0u);
	VideoRestart();
	// Checked before the next frame, since drawing the window again fills the map anew.
	EXPECT_EQ(zoxUIDriver::TextureCount(), 0u) << "the release emptied the texture map";
	// Two frames are enough here, as the window is already shown and loses no frame to opening.
	UIFrame();
	UIFrame();
	SaveOpaqueShot("ui_window_restarted");
	const std::vector<rgba_t> after = Area(40, 30, 220, 140);
	// No tolerance: textures made again after the restart have to give identical pixels.
	int differing = 0;
	for (size_t i = 0; i < before.size(); ++i) {
		differing += before[i] != after[i] ? 1 : 0;
	}
	EXPECT_EQ(differing, 0) << "pixels that changed across the restart";
}

TEST_F(UIGL, EngineInputReachesTheWidgetUnderTheMouse) {
	const optionsWindow_s o = OpenOptions();
	UIFrame();
	UIFrame();
	const ag_widget& cw = o.check->wid;
	// Three pixels in from the corner puts the point inside the checkbox and clear of its edge.
	const int x = cw.rView.x1 + 3;
	const int y = cw.rView.y1 + 3;
	ASSERT_TRUE(Inside(&cw, x, y));
	struct step_s {
		inputEvent_s event;
		bool consumed;
		int state;
		const char* what;
	};
	// The rows run in order and state is the checkbox's value after each event. It toggles on the
	// press, not on the release. Motion carries its position in the last two fields, while a press
	// or release has it right after the button.
	const step_s steps[] = {
		{{inputEvent_s::MOUSE_MOTION, 0, 0, x, y}, false, 0, "motion is never consumed"},
		{{inputEvent_s::MOUSE_DOWN, 1, x, y}, true, 1, "a press inside the window is consumed and toggles"},
		{{inputEvent_s::MOUSE_UP, 1, x, y}, false, 1, "the release goes on"},
		{{inputEvent_s::MOUSE_DOWN, 1, 5, 5}, false, 1, "a press outside every window goes to the game"},
		{{inputEvent_s::MOUSE_UP, 1, 5, 5}, false, 1, "and its release"},
		{{inputEvent_s::MOUSE_DOWN, 9, x, y}, false, 1, "a button beyond 7 means nothing to the GUI"},
		{{inputEvent_s::KEY_DOWN, 'a', 0, 0}, false, 1, "keys always go on to the game"},
		{{inputEvent_s::KEY_DOWN, 'A', 0, 0}, false, 1, "an upper-case key code gives no GUI event"},
		{{inputEvent_s::MOUSE_DOWN, 1, x, y}, true, 0, "a second press toggles it back"},
		{{inputEvent_s::MOUSE_UP, 1, x, y}, false, 0, "and its release"},
	};
	for (const step_s& s : steps) {
		// The return value tells the engine whether to keep the event from the game, so it is
		// checked apart from the effect on the widget.
		EXPECT_EQ(zoxUI::ProcessInput(&s.event), s.consumed) << s.what;
		EXPECT_EQ(AG_CheckboxGetState(o.check), s.state) << s.what;
	}
	EXPECT_TRUE(RendererGLEnvironment::engine.m_bShowCursor) << "an open GUI shows the engine's cursor";
}

TEST_F(UIGL, BindingModeTakesEveryEventAndWithoutWindowsNothingIsTaken) {
	const inputEvent_s motion{inputEvent_s::MOUSE_MOTION, 0, 0, 10, 10};
	// No window is open yet, so the event is left to the game. The same motion is sent again below
	// in binding mode and after it.
	EXPECT_FALSE(zoxUI::ProcessInput(&motion));
	EXPECT_FALSE(RendererGLEnvironment::engine.m_bShowCursor) << "no GUI: the engine's cursor hides";
	const optionsWindow_s o = OpenOptions();
	struct bindSink_s {
		int count = 0;
		void OnBind(const inputEvent_s*) { ++count; }
	} sink;
	// The sink lives on this function's stack, so it must be unregistered before the test ends or
	// the delegate would call into a dead object.
	zoxUI::Delegate().Register(zoxUIEvents::OnBind, &sink, &bindSink_s::OnBind);
	zoxUI::m_bDoBinding = true;
	EXPECT_TRUE(zoxUI::ProcessInput(&motion)) << "in binding mode motion is consumed";
	zoxUI::m_bDoBinding = false;
	zoxUI::Delegate().UnregisterDelegate(zoxUIEvents::OnBind, &sink);
	// Only the event sent in binding mode reached the sink; the motion before it did not.
	EXPECT_EQ(sink.count, 1);
	EXPECT_FALSE(zoxUI::ProcessInput(&motion));
	(void)o;
}


// The engine as the GUI's cursors reach it.
class CursorEngine : public FakeEngine {
public:
	// Shares the environment's game but replaces the cursor calls with a written record, so no
	// real cursor changes.
	CursorEngine() : FakeEngine(RendererGLEnvironment::game) {}
	void SetCursor(zoxRHITexture* texture, int32_t x, int32_t y) override {
		calls.push_back("set " + std::to_string(x) + "," + std::to_string(y));
		last = texture;
	}
	void RestoreCursor() override { calls.emplace_back("restore"); }
	std::vector<std::string> calls;
	// The texture last handed over. It is kept to read its pixels back and is not owned.
	zoxRHITexture* last = nullptr;
};

TEST_F(UIGL, CursorsShowTheirPictureAndGiveTheEngineCursorBack) {
	CursorEngine engine;
	// The driver reaches the engine through this global, so the fake takes its place for the test
	// and the real one is kept to be put back.
	zoxEngine* previous = zox::cEngine;
	zox::cEngine = &engine;
	ag_driver* drv = zoxUI::m_pDriver;
	ASSERT_GT(drv->nCursors, 0);
	// The driver's first cursor stands for the engine's own one: selecting it restores the
	// engine's cursor and does not set a picture.
	ag_cursor* placeholder = drv->cursors[0];
	// Row 0: black, white, clear, black in runs of four pixels; the rest clear.
	uint8_t data[16 * 16 / 8] = {};
	uint8_t mask[16 * 16 / 8] = {};
	// Each row is two bytes with the leftmost pixel in the highest bit. A set mask bit makes a
	// pixel visible, and then a set data bit means black and a clear one white. 0xf0 under 0xff
	// gives four black and four white pixels; 0x0f under 0x0f gives four clear and four black.
	data[0] = 0xf0;
	data[1] = 0x0f;
	mask[0] = 0xff;
	mask[1] = 0x0f;
	ag_cursor* arrow = agDriverZoxRHI.CreateCursor(drv, 16, 16, data, mask, 3, 5);
	ASSERT_NE(arrow, nullptr);
	// Copied out now, because the check after FreeCursor needs the number when the cursor itself
	// is gone.
	const unsigned number = *static_cast<const unsigned*>(arrow->p);
	EXPECT_TRUE(zoxUIDriver::HasTexture(number)) << "the cursor's texture is in the map";
	// Set directly and not through the driver, which gives the steps a known start without a call
	// to the engine.
	drv->activeCursor = placeholder;
	struct step_s {
		const char* what;
		std::function<void()> act;
		std::vector<std::string> calls;
		ag_cursor* active;
	};
	// The steps build on each other. An empty call list means the driver saw that nothing changed
	// and left the engine alone. The last step leaves the arrow active, which the check on freeing
	// it needs.
	const step_s steps[] = {
		{"selecting a cursor hands its picture and hot spot over",
			[&] { agDriverZoxRHI.SetCursor(drv, arrow); }, {"set 3,5"}, arrow},
		{"selecting it again changes nothing", [&] { agDriverZoxRHI.SetCursor(drv, arrow); }, {}, arrow},
		{"unsetting gives the engine's cursor back", [&] { agDriverZoxRHI.UnsetCursor(drv); }, {"restore"},
			placeholder},
		{"unsetting again changes nothing", [&] { agDriverZoxRHI.UnsetCursor(drv); }, {}, placeholder},
		{"selecting again", [&] { agDriverZoxRHI.SetCursor(drv, arrow); }, {"set 3,5"}, arrow},
		{"selecting the placeholder shows the engine's cursor",
			[&] { agDriverZoxRHI.SetCursor(drv, placeholder); }, {"restore"}, placeholder},
		{"and once more the arrow", [&] { agDriverZoxRHI.SetCursor(drv, arrow); }, {"set 3,5"}, arrow},
	};
	for (const step_s& step : steps) {
		engine.calls.clear();
		step.act();
		EXPECT_EQ(engine.calls, step.calls) << step.what;
		EXPECT_EQ(drv->activeCursor, step.active) << step.what;
	}
	ASSERT_NE(engine.last, nullptr);
	// Filled with 7, a value no expected texel has, so texels the read left untouched would fail
	// the comparison.
	std::vector<uint8_t> pixels(static_cast<size_t>(16) * 16 * 4, 7);
	zoxRHI::cState->BindTexture(engine.last);
	void* into = pixels.data();
	engine.last->GetImageData(into);
	ASSERT_NE(into, nullptr);
	struct texel_s {
		int x, y;
		std::vector<int> rgba;
	};
	// The first and last pixel of each run of four in row 0, then two from rows whose mask is
	// empty.
	const texel_s texels[] = {
		{0, 0, {0, 0, 0, 255}}, {3, 0, {0, 0, 0, 255}}, {4, 0, {255, 255, 255, 255}}, {7, 0, {255, 255, 255, 255}},
		{8, 0, {0, 0, 0, 0}}, {11, 0, {0, 0, 0, 0}}, {12, 0, {0, 0, 0, 255}}, {15, 0, {0, 0, 0, 255}},
		{5, 1, {0, 0, 0, 0}}, {15, 15, {0, 0, 0, 0}},
	};
	for (const texel_s& t : texels) {
		// Four bytes a texel and 16 texels a row: texel (4, 0) starts at byte 16 and (5, 1) at (16
		// + 5) * 4 = 84.
		const uint8_t* p = &pixels[(static_cast<size_t>(t.y) * 16 + t.x) * 4];
		EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), t.rgba) << "cursor texel " << t.x << "," << t.y;
	}
	// Freeing the active cursor gives the engine's cursor back and drops the texture.
	engine.calls.clear();
	agDriverZoxRHI.FreeCursor(drv, arrow);
	EXPECT_EQ(engine.calls, std::vector<std::string>{"restore"});
	EXPECT_EQ(drv->activeCursor, nullptr);
	EXPECT_FALSE(zoxUIDriver::HasTexture(number));
	// Freeing the active cursor left none selected, so the placeholder goes back for whatever uses
	// the driver next.
	drv->activeCursor = placeholder;
	// Visibility is the engine's own flag.
	for (const int on : {0, 1, 0}) {
		agDriverZoxRHI.SetCursorVisibility(drv, on);
		EXPECT_EQ(engine.m_bShowCursor, on != 0);
		EXPECT_EQ(agDriverZoxRHI.GetCursorVisibility(drv), on);
	}
	// The fake engine ends with this function, so the global must point to the earlier engine
	// again.
	zox::cEngine = previous;
}

TEST_F(UIGL, SurfaceBlitsTakeTheDestinationWidgetsShadeAndShadow) {
	ag_driver* drv = zoxUI::m_pDriver;
	// This window is never shown. It only gives the label a home, and the label supplies the
	// surface and the variables that the blit reads.
	ag_window* holderWindow = AG_WindowNew(0);
	ag_label* holder = AG_LabelNewS(holderWindow, 0, "x");
	ag_widget* w = &holder->wid;
	AG_Surface* white = AG_SurfaceStdGL(8, 8);
	for (int y = 0; y < 8; ++y) {
		for (int x = 0; x < 8; ++x) {
			AG_SurfacePutPixel(white, x, y, AG_MapPixelRGBA(white->format, 255, 255, 255, 255));
		}
	}
	const int index = AG_WidgetMapSurface(holder, white);
	// The toolkit does not draw this label, so its texture is uploaded by hand before the blits
	// use it.
	agDriverZoxRHI.UploadTexture(drv, &w->surfaces[index].texture, white, &w->surfaces[index].texcoord);
	const rgba_t kWhite = {255, 255, 255, 255};
	const rgba_t kBlack = {0, 0, 0, 255};
	const rgba_t kRed = {255, 0, 0, 255};
	struct shadeCase_s {
		const char* what;
		int shadowed;   // -1: no variable
		// Wider than a packed colour's 32 bits, so that -1 cannot be mistaken for one.
		int64_t shade;  // -1: no variable
		rgba_t picture; // where only the picture lies
		rgba_t below;   // where only its shadow would lie
	};
	// Each effect is tried alone and then both together. The last row shows that a shade colours
	// the picture while its shadow stays black.
	const shadeCase_s cases[] = {
		{"no variables: white, no shadow", -1, -1, kWhite, kGrey},
		{"a shade tints the picture", -1, AG_ColorPack(AG_Color{255, 0, 0, 255}), kRed, kGrey},
		{"a shade of 0 reads as white", -1, 0, kWhite, kGrey},
		{"a shadow lies below and to the right", 1, -1, kWhite, kBlack},
		{"a shadow of 0 is none", 0, -1, kWhite, kGrey},
		{"shadow and shade together", 1, AG_ColorPack(AG_Color{255, 0, 0, 255}), kRed, kBlack},
	};
	for (const shadeCase_s& c : cases) {
		// The label keeps its variables from one case to the next, so both are removed before the
		// case sets its own.
		AG_Unset(holder, "zoxRHISurfaceShadowed");
		AG_Unset(holder, "zoxRHISurfaceShade");
		if (c.shadowed >= 0) {
			ASSERT_TRUE(zoxUIUtils::SetSurfaceShadowing(holder, c.shadowed != 0));
		}
		if (c.shade >= 0) {
			ASSERT_TRUE(zoxUIUtils::SetSurfaceShading(holder, AG_ColorUnpack(static_cast<uint32_t>(c.shade))));
		}
		RecordFrame([&] {
			agDriverZoxRHI.BeginRendering(drv);
			agDriverZoxRHI.BlitSurfaceFrom(drv, w, w, index, nullptr, 100, 100);
			agDriverZoxRHI.EndRendering(drv);
		});
		NextFrame();
		// The picture covers 100-107, its shadow 102-109; where both lie the
		// picture is on top.
		EXPECT_EQ(Text(At(101, 101)), Text(c.picture)) << c.what;
		EXPECT_EQ(Text(At(105, 105)), Text(c.picture)) << c.what << ": the picture is drawn over its shadow";
		// Pixel 108 is one past the picture, which ends at 107, and still within the shadow, which
		// ends at 109.
		EXPECT_EQ(Text(At(108, 108)), Text(c.below)) << c.what;
		EXPECT_EQ(Text(At(99, 99)), Text(kGrey)) << c.what;
	}
	// The surface was mapped into the label, so it is not freed here as the loose surfaces of the
	// other tests are.
	AG_ObjectDestroy(holderWindow);
}

TEST_F(UIGL, BatchingDrawsTheSamePictureWithFewerDraws) {
	OpenOptions();
	UIFrame();
	UIFrame();
	ag_driver* drv = zoxUI::m_pDriver;
	// Translucent, so that drawing it before instead of after what lies beneath would change the
	// blended pixels.
	AG_Surface* green = AG_SurfaceStdGL(6, 6);
	for (int y = 0; y < 6; ++y) {
		for (int x = 0; x < 6; ++x) {
			AG_SurfacePutPixel(green, x, y, AG_MapPixelRGBA(green->format, 0, 255, 0, 160));
		}
	}
	// The window, then loose primitives whose order matters where they
	// overlap: a red square, a blue line through it, a red square on the
	// line (it must stay above the line), a red square far away (free to
	// join), a translucent blit over both squares' corner and lines again.
	const auto scene = [&] {
		zoxUI::Tick();
		zoxUI::Draw();
		agDriverZoxRHI.BeginRendering(drv);
		const AG_Color red{255, 0, 0, 255};
		const AG_Color blue{0, 0, 255, 255};
		const AG_Rect first = {10, 180, 20, 20};
		agDriverZoxRHI.FillRect(drv, &first, red);
		// The line at y 190 crosses both the first square, rows 180 to 199, and the one on the
		// line, rows 185 to 194. One must end up under it and the other over it.
		agDriverZoxRHI.DrawLineH(drv, 0, 60, 190, blue);
		const AG_Rect onLine = {40, 185, 10, 10};
		agDriverZoxRHI.FillRect(drv, &onLine, red);
		const AG_Rect far = {280, 10, 10, 10};
		agDriverZoxRHI.FillRect(drv, &far, red);
		agDriverZoxRHI.BlitSurface(drv, nullptr, green, 26, 196);
		agDriverZoxRHI.DrawLineV(drv, 5, 170, 230, blue);
		// Cells 6 wide and 8 apart never touch, so they can share a draw although their colours
		// differ.
		for (int i = 0; i < 8; ++i) {
			const AG_Rect cell = {70 + i * 8, 200, 6, 6};
			agDriverZoxRHI.FillRect(drv, &cell, AG_Color{static_cast<uint8_t>(30 * i), 200, 0, 255});
		}
		agDriverZoxRHI.EndRendering(drv);
	};
	struct mode_s {
		bool batching;
		std::vector<rgba_t> picture;
		zoxUIDriver::batchCounts_s counts;
	};
	// The unbatched picture is the reference, as it draws every primitive by itself in the order
	// given.
	mode_s modes[] = {{false, {}, {}}, {true, {}, {}}};
	for (mode_s& mode : modes) {
		zoxUIDriver::SetBatching(mode.batching);
		const zoxUIDriver::batchCounts_s before = zoxUIDriver::BatchCounts();
		RecordFrame(scene);
		// The counters are running totals, so a mode's own share is the difference across its
		// recording. They are read before NextFrame because primitives are gathered into runs
		// while recording.
		const zoxUIDriver::batchCounts_s after = zoxUIDriver::BatchCounts();
		NextFrame();
		mode.picture = Picture();
		mode.counts = {after.primitives - before.primitives, after.runs - before.runs};
	}
	// The switch is the driver's and outlives the test, so batching is turned on again for the
	// next ones.
	zoxUIDriver::SetBatching(true);
	AG_SurfaceFree(green);
	SaveOpaqueShot("ui_batched");
	EXPECT_EQ(modes[0].counts.runs, modes[0].counts.primitives) << "unbatched, every primitive is a draw";
	EXPECT_EQ(modes[0].counts.primitives, modes[1].counts.primitives);
	// Batching has to save more than half of the draws: for 30 primitives, 14 runs pass and 15 do
	// not.
	EXPECT_LT(modes[1].counts.runs * 2, modes[1].counts.primitives)
		<< modes[1].counts.runs << " draws for " << modes[1].counts.primitives << " primitives";
	int differing = 0;
	for (size_t i = 0; i < modes[0].picture.size(); ++i) {
		differing += modes[0].picture[i] != modes[1].picture[i] ? 1 : 0;
	}
	EXPECT_EQ(differing, 0) << "pixels that differ between batched and unbatched drawing";
	// The order kept where it matters: the square on the line covers it.
	EXPECT_EQ(Text(At(45, 190)), "255,0,0");
	// Between the two squares, which end at x 29 and begin at x 40, the line is uncovered. The
	// screen still holds the batched frame, the last one drawn.
	EXPECT_EQ(Text(At(35, 190)), "0,0,255");
}

}
