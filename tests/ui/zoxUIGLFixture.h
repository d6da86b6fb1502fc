#pragma once
// The UI layer on the real OpenGL device, for the test programs that draw
// widgets (under Xvfb; skipped without a display): the renderer's GL
// environment with the toolkit's face installed and the UI layer started, a
// test fixture that records UI frames on the game thread and closes every
// window a test left, and the frame read back once for pixel checks.
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

class UIGLEnvironment : public RendererGLEnvironment {
public:
	explicit UIGLEnvironment(windowSettings_t settings) : RendererGLEnvironment(settings) {}
	void SetUp() override {
		RendererGLEnvironment::SetUp();
		if (!ready) {
			return;
		}
		// The toolkit's default face, as the data pack carries it.
		std::filesystem::create_directories(base / "fonts");
		std::filesystem::copy_file("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf", base / "fonts/Vera.ttf");
		InstallPackFiles();
		started = zoxUI::Init() && AfterStart();
	}
	// The layer goes before the device it drew on, so the next file's
	// environment starts it from nothing.
	void TearDown() override {
		zoxUI::Shutdown();
		started = false;
		RendererGLEnvironment::TearDown();
	}
	static inline bool started = false;

protected:
	// More of the data pack that a program's widgets read at start.
	virtual void InstallPackFiles() {}
	// What a program adds to the UI layer once it runs; false fails every test.
	virtual bool AfterStart() { return true; }
};

const rgba_t kGrey = {64, 64, 64, 255};

// The whole frame, read back once; At counts rows from the top.
struct screen_s {
	int width, height;
	std::vector<rgba_t> pixels;

	void Read() {
		pixels.assign(static_cast<size_t>(width) * height, rgba_t{});
		zoxGL::gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	}
	rgba_t At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
	// Pixels of a rectangle that pass the test.
	int Count(int x, int y, int w, int h, const std::function<bool(const rgba_t&)>& test) const {
		int n = 0;
		for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
			for (int column = std::max(x, 0); column < std::min(x + w, width); ++column) {
				n += test(At(column, row)) ? 1 : 0;
			}
		}
		return n;
	}
};

class UIGLTest : public RendererGLTest {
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
		// A frame without windows: the next test's first window shows a frame
		// late, whichever test ran before it.
		UIFrame();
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
	// Shown, laid out and drawn (the first frame with a window draws none).
	static void Settle() {
		for (int i = 0; i < 3; ++i) {
			UIFrame();
		}
	}
	// A bare, transparent window whose client area is one vertical box.
	static ag_box* OpenWindow(AG_Rect geometry, int spacing = 0) {
		ag_window* win = AG_WindowNew(AG_WINDOW_PLAIN | AG_WINDOW_NOBACKGROUND);
		ag_box* box = AG_BoxNewVert(win, AG_BOX_EXPAND);
		AG_BoxSetPadding(box, 0);
		AG_BoxSetSpacing(box, spacing);
		AG_WindowSetGeometryRect(win, geometry, 0);
		AG_WindowShow(win);
		return box;
	}
};
