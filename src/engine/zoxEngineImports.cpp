// The program's record of what the platform layer asks of the layers above it
// (platform/zoxPlatformImports.h), filled from the services that answer and
// installed by the engine's registration call, before any thread but the
// main one runs.
// Every field is set: the program has no hook left to a default.
#include "engine/zoxEngineLocal.h"
#include "engine/zoxEngineRegister.h"
#include "core/zoxConsole.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxInputCvars.h"
#include "core/zoxScreenshot.h"
#include "core/zoxPlatformAppCvars.h"
#include "platform/zoxPlatformImports.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIState.h"

namespace {

// The graphics side told about the window, when a device exists.
void SetWindowed(bool windowed) {
	if (zoxRHI::cCtx) {
		zoxRHI::cCtx->SetWindowed(windowed);
	}
}

void SuspendRenderState() {
	if (zoxRHI::cState) {
		zoxRHI::cState->Suspend();
	}
}

void ResumeRenderState() {
	if (zoxRHI::cState) {
		zoxRHI::cState->Resume();
	}
}

// The application's calls into the engine object: start-up, the frame loop
// and the two ends.
void InitSubSystems() {
	zox::cEngine->InitSubSystems();
}

void RunGame() {
	zox::cEngine->RunGame();
}

void ShutdownSubSystems() {
	zox::cEngine->ShutdownSubSystems();
}

void Shutdown() {
	zox::cEngine->Shutdown();
}

// Every print reaches the console, and may be the line a screenshot waits for.
void PrintToConsole(const zoxColor& colour, const char* text) {
	zoxConsole::PrintFromPlatform(colour, text);
	if (zoxScreenshot::TakeShotOnPrint(text) && zox::cEngine) {
		zox::cEngine->ScreenShot();
	}
}

// Addresses only, so the record is constant-initialised.
constinit const zoxPlatformImports s_imports = {
	.console = {&PrintToConsole, &zoxEngineCvars::DeveloperMode},
	.video = {&zoxPlatformAppCvars::ReadVideoSettings, &zoxPlatformAppCvars::StoreVideoSettings,
		&zoxEngineLocal::ReleaseGraphics, &zoxEngineLocal::RestartGraphics},
	.configuration = {&zoxPlatformAppCvars::ExecuteScript, &zoxPlatformAppCvars::OpenDataFile,
		&zoxPlatformAppCvars::ReleaseDataFile, &zoxPlatformAppCvars::WriteConfiguration},
	.input = {&zoxInputCvars::ReadSettings, &zoxInputCvars::GamepadName, &zoxInputCvars::StoreGamepadName,
		&zoxInputCvars::OpenFile, &zoxInputCvars::ReleaseFile},
	.engine = {&zoxEngineLocal::QuitRequested, &zoxEngineLocal::CursorShown, &InitSubSystems, &RunGame,
		&ShutdownSubSystems, &Shutdown},
	.display = {&SetWindowed, &SuspendRenderState, &ResumeRenderState},
};

// Taken away again at exit, so a print from a later static destructor goes
// only to standard output.
struct uninstallImports_s {
	~uninstallImports_s() { zoxPlatform::SetImports(nullptr); }
} s_uninstallImports;

}

void zoxEngineLoop::RegisterPlatformImports() {
	zoxPlatform::SetImports(&s_imports);
}
