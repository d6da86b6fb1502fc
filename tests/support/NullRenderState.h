#pragma once
// A render state without a device: every operation the interface leaves to
// the device is a no-op. Fakes derive from it and record only what their
// test watches.
#include "rhi/zoxRHIState.h"

class NullRenderState : public zoxRHIState {
public:
	void Reset() override {}
	void SwapBuffers() override {}
	void ClearBuffer(unsigned char) override {}
	void ForcePipelineSync() override {}
	void SetClearColor(float, float, float, float) override {}
	void SetViewport(int32_t, int32_t, int32_t, int32_t) override {}
	void StartFrame() override {}
	void EndFrame() override {}
	void ResetViewPort() override {}
	void Flush() override {}
};
