// The renderer's least form until its resources (textures, fonts, shaders,
// render targets) exist: it owns the command lists and presents frames, and
// has nothing else to bring up, restore or release.
#include "renderer/zoxMoviePlayer.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

zoxDelegate zoxRender::Delegate;

void zoxRender::Init() {
	zoxRender::cCommands->Init();
	Delegate.Exec("OnInit");
	zoxRender::cCommands->FlushCommands();
}

void zoxRender::Shutdown() {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Printf("Shutting down renderer\n");
	}
	Delegate.Exec("OnShutdown");
}

void zoxRender::Restart() {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Printf("Restarting renderer\n");
	}
	Delegate.Exec("OnRestart");
	zoxRender::cCommands->ClearCommands();
	zoxRender::cCommands->FlushCommands();
	Delegate.Exec("OnPostRestart");
}

void zoxRender::FinishFrameAndSwapBuffers() {
	if (zoxRHI::cState) {
		zoxRHI::cState->SwapBuffers();
	}
	if (zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Swap();
	}
}

void zoxRender::ApplyDisplayBrightness() {}

void zoxRenderResource::ReleaseAll() {}
