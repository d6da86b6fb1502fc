// The UI layer on the real OpenGL device (under Xvfb; skipped without a
// display): driver primitives recorded on the game thread draw a frame later,
// a window of boxes and labels draws through the driver, a device restart
// under an open window draws the same picture again, and engine input events
// reach the right widget through the translation.
#include "ui/zoxUI.h"

#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

void SmallWindow(zoxPlatformApp::videoSettings_s& settings) {
	GLTestWindowSettings(settings);
	settings.width = WIDTH;
	settings.height = HEIGHT;
}

class UIGLEnvironment : public RendererGLEnvironment {
public:
	UIGLEnvironment() : RendererGLEnvironment(&SmallWindow) {}
	void SetUp() override {
		RendererGLEnvironment::SetUp();
		if (!ready) {
			return;
		}
		// The toolkit's default face, as the data pack carries it.
		std::filesystem::create_directories(base / "fonts");
		std::filesystem::copy_file("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf", base / "fonts/Vera.ttf");
		started = zoxUI::Init();
	}
	static inline bool started = false;
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new UIGLEnvironment());

// As SaveTestShot, opaque: the GUI's blending leaves the alpha channel
// of the window picture meaningless.
void SaveOpaqueShot(const char* name) {
	const char* folder = std::getenv("ZOX_TEST_SHOTS");
	if (folder == nullptr || *folder == '\0') {
		return;
	}
	zoxImage image;
	image.LoadFromScreenBuffer();
	image.FillAlpha(255);
	const std::string path = std::string(folder) + "/" + name + ".png";
	if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
		image.WritePNG(file);
		std::fclose(file);
	}
}

std::string Text(const rgba_t& p) {
	return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

std::string Text(const AG_Color& c) {
	return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class UIGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		ASSERT_TRUE(UIGLEnvironment::started) << "the UI layer did not start";
		ASSERT_FALSE(zoxUI::Active()) << "a test left a window open";
	}
	void TearDown() override {
		if (zoxUI::m_pDriver == nullptr) {
			return;
		}
		while (ag_object* child = zoxUI::m_pDriver->obj.firstChild) {
			AG_WindowDetach(reinterpret_cast<ag_window*>(child));
			AG_WindowProcessDetachQueue();
		}
		EXPECT_EQ(zoxUIDriver::ClipDepth(), 0);
		EXPECT_EQ(zoxUIDriver::BlendDepth(), 0);
	}

	static rgba_t At(int x, int y) {
		rgba_t pixel = {0, 0, 0, 0};
		zoxGL::gl.ReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
		return pixel;
	}
	static std::vector<rgba_t> Area(int x, int y, int w, int h) {
		std::vector<rgba_t> pixels;
		for (int row = y; row < y + h; ++row) {
			for (int column = x; column < x + w; ++column) {
				pixels.push_back(At(column, row));
			}
		}
		return pixels;
	}
	// Records the frame's clear to grey on the game thread, then body.
	template <typename Body>
	static void RecordFrame(Body&& body) {
		OnGameThread([&] {
			zoxRender::cCommands->AddCommand([] {
				zoxRHI::cState->SetScissorRectState(false);
				zoxRHI::cState->SetClearColor(0.25f, 0.25f, 0.25f, 1);
				zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
			});
			body();
		});
	}
	// One game tick and one drawn frame of the UI, run a frame later.
	static void UIFrame() {
		RecordFrame([] {
			zoxUI::Tick();
			zoxUI::Draw();
		});
		NextFrame();
	}
	static bool Inside(const ag_widget* w, int x, int y) {
		return x > w->rView.x1 && x < w->rView.x2 && y > w->rView.y1 && y < w->rView.y2;
	}
};

const rgba_t kGrey = {64, 64, 64, 255};

TEST_F(UIGL, PrimitivesRecordedOnTheGameThreadDrawOneFrameLater) {
	ag_driver* drv = zoxUI::m_pDriver;
	AG_Surface* green = AG_SurfaceStdGL(8, 8);
	for (int y = 0; y < 8; ++y) {
		for (int x = 0; x < 8; ++x) {
			AG_SurfacePutPixel(green, x, y, AG_MapPixelRGBA(green->format, 0, 255, 0, 255));
		}
	}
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
	AG_WindowSetGeometryRect(o.win, AG_Rect{40, 30, 220, 140}, 1);
	AG_WindowShow(o.win);
	return o;
}

TEST_F(UIGL, AWindowOfBoxesAndLabelsDrawsThroughTheDriverOneFrameAfterItOpens) {
	const optionsWindow_s o = OpenOptions();
	EXPECT_TRUE(zoxUI::Active());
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
	int inked = 0;
	for (const rgba_t& p : Area(lw.rView.x1, lw.rView.y1, lw.rView.x2 - lw.rView.x1, lw.rView.y2 - lw.rView.y1)) {
		inked += Text(p) != Text(background) && Text(p) != Text(kGrey) ? 1 : 0;
	}
	EXPECT_GT(inked, 20) << "the label's glyphs reached the screen";
}

TEST_F(UIGL, ADeviceRestartUnderAnOpenWindowDrawsTheSamePicture) {
	OpenOptions();
	UIFrame();
	UIFrame();
	UIFrame();
	const std::vector<rgba_t> before = Area(40, 30, 220, 140);
	ASSERT_GT(zoxUIDriver::TextureCount(), 0u);
	VideoRestart();
	EXPECT_EQ(zoxUIDriver::TextureCount(), 0u) << "the release emptied the texture map";
	UIFrame();
	UIFrame();
	SaveOpaqueShot("ui_window_restarted");
	const std::vector<rgba_t> after = Area(40, 30, 220, 140);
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
	const int x = cw.rView.x1 + 3;
	const int y = cw.rView.y1 + 3;
	ASSERT_TRUE(Inside(&cw, x, y));
	struct step_s {
		inputEvent_s event;
		bool consumed;
		int state;
		const char* what;
	};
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
		EXPECT_EQ(zoxUI::ProcessInput(&s.event), s.consumed) << s.what;
		EXPECT_EQ(AG_CheckboxGetState(o.check), s.state) << s.what;
	}
	EXPECT_TRUE(RendererGLEnvironment::engine.m_bShowCursor) << "an open GUI shows the engine's cursor";
}

TEST_F(UIGL, BindingModeTakesEveryEventAndWithoutWindowsNothingIsTaken) {
	const inputEvent_s motion{inputEvent_s::MOUSE_MOTION, 0, 0, 10, 10};
	EXPECT_FALSE(zoxUI::ProcessInput(&motion));
	EXPECT_FALSE(RendererGLEnvironment::engine.m_bShowCursor) << "no GUI: the engine's cursor hides";
	const optionsWindow_s o = OpenOptions();
	struct bindSink_s {
		int count = 0;
		void OnBind(const inputEvent_s*) { ++count; }
	} sink;
	zoxUI::Delegate().Register("OnBind", &sink, &bindSink_s::OnBind);
	zoxUI::m_bDoBinding = true;
	EXPECT_TRUE(zoxUI::ProcessInput(&motion)) << "in binding mode motion is consumed";
	zoxUI::m_bDoBinding = false;
	zoxUI::Delegate().UnregisterDelegate("OnBind", &sink);
	EXPECT_EQ(sink.count, 1);
	EXPECT_FALSE(zoxUI::ProcessInput(&motion));
	(void)o;
}

}
