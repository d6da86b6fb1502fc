#pragma once
// The engine's widgets against the toolkit's recording driver, without a
// device: the host's start-up (640 x 480, fake clock), the widget classes
// registered as zoxUI::Init registers them, "fonts/Vera.ttf" served from
// memory so the labels measure with the real face, and a window to put
// widgets in. Engine text draws need a device and draw nothing here; their
// pixels are checked under Xvfb (zoxUIWidgetsGLTest.cpp): here frames are
// drawn on a thread of their own, so the engine's draws are recorded as
// render commands (counted, then dropped unrun) as they are on the game
// thread.
#include "ui/toolkit/agDriverRecorder.h"

#include "core/zoxInputAction.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxFont.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICollapseBox.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUILabel.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zoxuitest {

inline ag_widget_class* const kEngineWidgetClasses[] = {
	&agZoxLabelClass, &agZoxButtonClass, &agZoxCollapseBoxClass, &agZoxCycleBoxClass};

class WidgetTest : public agtest::RecorderTest {
protected:
	void SetUp() override {
		agtest::RecorderTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		files.Set("fonts/Vera.ttf", agtest::ReadWholeFile(agtest::VeraPath()));
		for (ag_widget_class* cls : kEngineWidgetClasses) {
			ASSERT_EQ(AG_RegisterClass(cls), 0) << cls->name << ": " << AG_GetError();
		}
		zox::cActions->ClearAllBinds();
		zoxPlatform::cThread->SetCurrentThreadAsMainThread();
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		ASSERT_TRUE(zoxRender::cCommands->IsEnabled()) << "game-thread render commands are off";
	}

	// The host's draw loop on a drawing thread: the driver's log, with the
	// number of render commands the engine's draws recorded in `recorded`.
	std::vector<std::string> Draw() {
		std::vector<std::string> log;
		std::thread drawing([&] { log = Frame(); });
		drawing.join();
		const int32_t index = zoxRender::cCommands->GetCurrentIndex();
		recorded = zoxRender::cCommands->GetCommandCount(index);
		zoxRender::cCommands->ClearCommands();
		return log;
	}

	void TearDown() override {
		zox::cActions->ClearAllBinds();
		agtest::RecorderTest::TearDown();
		for (ag_widget_class* cls : kEngineWidgetClasses) {
			std::memset(&cls->pvt, 0, sizeof(cls->pvt));
		}
		zoxFont::ClearFonts();
	}

	// A bare window at (x, y, w, h) whose client area is one vertical box
	// without padding, shown and laid out.
	ag_box* OpenWindow(int x = 0, int y = 0, int w = 320, int h = 240) {
		win = AG_WindowNew(AG_WINDOW_PLAIN | AG_WINDOW_NOBACKGROUND);
		ag_box* box = AG_BoxNewVert(win, AG_BOX_EXPAND);
		AG_BoxSetPadding(box, 0);
		AG_BoxSetSpacing(box, 0);
		geometry = AG_Rect{x, y, w, h};
		return box;
	}
	void ShowWindow() {
		AG_WindowSetGeometryRect(win, geometry, 0);
		AG_WindowShow(win);
		Advance();
	}
	void Relayout() { AG_WindowSetGeometryRect(win, geometry, 0); }

	static ag_size_req Request(void* widget) {
		ag_size_req r{};
		AG_WidgetSizeReq(widget, &r);
		return r;
	}
	static int Allocate(void* widget, int w, int h, int x = 0, int y = 0) {
		ag_size_alloc a{w, h, x, y};
		return AG_WidgetSizeAlloc(widget, &a);
	}

	int recorded = 0;
	ScopedFakePlatformApp app;
	MemoryPakFiles files;
	ag_window* win = nullptr;
	AG_Rect geometry{};
};

// Counts one event's posts and keeps the int argument of the last.
struct eventSink_s {
	int count = 0;
	int last = -1;
	std::vector<int> values;
	static void Handler(AG_Event* event) {
		eventSink_s* sink = static_cast<eventSink_s*>(AG_PTR(1));
		++sink->count;
		sink->last = AG_INT(2);
		sink->values.push_back(sink->last);
	}
	void Listen(void* widget, const ag_event_def<int>& event) { AG_SetEvent(widget, event, Handler, "%p", this); }
};

}
