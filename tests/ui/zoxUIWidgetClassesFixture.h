#pragma once
// The recording-driver fixture with more engine widget classes registered
// (as zoxUI::Init registers the queued ones), and a render state that logs
// the device steps the widgets take at once on the main thread (viewport,
// scissor), so their arithmetic shows without a device.
#include "zoxUIWidgetFixture.h"

#include "rhi/zoxRHI.h"
#include "support/NullRenderState.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace zoxuitest {

class LoggingRenderState : public NullRenderState {
public:
	void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override {
		log.push_back("Viewport " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
			std::to_string(h));
	}
	void ResetViewPort() override { log.push_back("ResetViewport"); }
	void SetScissorRectState(bool on) override { log.push_back(on ? "ScissorOn" : "ScissorOff"); }
	void SetScissorRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
		log.push_back("Scissor " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
			std::to_string(h));
	}
	std::vector<std::string> log;
};

template <ag_widget_class*... Classes>
class WidgetClassesTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		for (ag_widget_class* cls : {Classes...}) {
			ASSERT_EQ(AG_RegisterClass(cls), 0) << cls->name << ": " << AG_GetError();
		}
	}
	void TearDown() override {
		if (zoxRHI::cState == &state) {
			zoxRHI::cState = previousState;
		}
		WidgetTest::TearDown();
		for (ag_widget_class* cls : {Classes...}) {
			std::memset(&cls->pvt, 0, sizeof(cls->pvt));
		}
	}
	// Device steps run at once from here on are logged in state.log.
	void UseLoggingState() {
		previousState = zoxRHI::cState;
		zoxRHI::cState = &state;
	}

	LoggingRenderState state;
	zoxRHIState* previousState = nullptr;
};

}
