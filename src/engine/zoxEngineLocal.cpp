#include "engine/zoxEngineLocal.h"
#include "engine/zoxEngineRegister.h"

#include "audio/zoxAudio.h"
#include "audio/zoxMusic.h"
#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxGameLoop.h"
#include "core/zoxInputCvars.h"
#include "core/zoxInterpolantManager.h"
#include "core/zoxObject.h"
#include "core/zoxPakFile.h"
#include "core/zoxParallelJobManager.h"
#include "core/zoxPlatformAppCvars.h"
#include "core/zoxStatManager.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDict.h"
#include "framework/zoxException.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformThread.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxMoviePlayer.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandHooks.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderLoading.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "social/zoxSocialManager.h"
#include "ui/zoxUI.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <strings.h>

zoxCvar cl_engineFPS("cl_engineFPS", CVF_INT | CVF_CONFIG, "60", 10.0f, 1920.0f, "Frames per second the renderer runs at");
zoxCvar cl_engineHZ("cl_engineHZ", CVF_INT | CVF_NETLOCKED, "60", 10.0f, 60.0f, "Frames per second to run the game logic at");
zoxCvar cl_maxlatetics("cl_maxlatetics", CVF_INT | CVF_CONFIG, "16", 1.0f, 60.0f, "Maximum number of late gametics to run");
zoxCvar cl_engineNoSleep("cl_engineNoSleep", CVF_BOOL | CVF_CONFIG, "0", "Don't sleep if the game is running too fast");
// Demos are recorded tick by tick, so they play back the same at any speed:
// tests and timing runs play them as fast as frames can be drawn.
zoxCvar cl_timedemo("cl_timedemo", CVF_BOOL, "0",
	"Each frame runs one tick at once, with no wait: the game and demos run as fast as frames are drawn");
zoxCvar cl_saveScreenshotsAsJPEG("cl_saveScreenshotsAsJPEG", CVF_BOOL | CVF_CONFIG, "0",
	"If enabled, screenshots will be saved out as JPEG instead of PNG");

namespace {

zoxStatTimerHook s_gameThreadTime("engine", "Game Thread Time");
zoxStatTimerHook s_gameStallTime("engine", "Game Thread Stall Time");
zoxStatTimerHook s_gameDrawTime("engine", "Game Draw Time");
zoxStatTimerHook s_gameIdleTime("engine", "Game Idle Time");
zoxStatTimerHook s_renderCommandTime("engine", "Render Command Time");
zoxStatCounterHook s_renderCommandMemory("engine", "Render Command Memory", zoxStatHook::KIND_MEMORY_COUNTER);

// The render-command list asks the engine about the game thread and feeds the
// engine group's two render-command rows.
class renderCommandHooks_t final : public zoxRenderGameThreadQuery, public zoxRenderCommandStats {
public:
	bool InGameThread() override { return zox::cEngine && zox::cEngine->InGameThread(); }
	bool IsGameThreadStopping() override {
		zoxGameThread* thread = zox::cEngine ? zox::cEngine->GameThread() : nullptr;
		return thread && thread->IsStopping();
	}
	void StartCommandTimer() override { s_renderCommandTime.StartTimer(); }
	void EndCommandTimer() override { s_renderCommandTime.EndTimer(); }
	void SetCommandMemory(int32_t bytes) override { s_renderCommandMemory.Set(bytes); }
};

renderCommandHooks_t s_renderCommandHooks;

}

// What the input service asks of the engine: the window's close request and
// whether the engine draws its cursor.
void zoxEngineLocal::QuitRequested() {
	if (auto* engine = dynamic_cast<zoxEngineLocal*>(zox::cEngine)) {
		engine->m_bCloseRequested = true;
	}
	zox::cEngine->Shutdown();
}

bool zoxEngineLocal::CursorShown() {
	return zox::cEngine->m_bShowCursor;
}

namespace {

void QuitCommand() {
	zox::cEngine->Shutdown();
}

void StatRHICommand() {
	zox::cEngine->m_bShowRHIInfo = !zox::cEngine->m_bShowRHIInfo;
}

zoxCommandItem s_quit("quit", &QuitCommand);
zoxCommandItem s_statrhi("statrhi", &StatRHICommand);

}

// The video restart's graphics work around the new window: everything the
// old device holds is released first, then the device and the renderer are
// made again on the new context.
void zoxEngineLocal::ReleaseGraphics() {
	zoxRender::cCommands->FlushCommands();
	zoxRender::cCommands->ClearCommands();
	if (zoxRHI::cState) {
		zoxRHI::cState->ForcePipelineSync();
		zoxRHI::cState->Flush();
		zoxRHI::cState->SwapBuffers();
	}
	zoxRenderResource::ReleaseAll();
}

void zoxEngineLocal::RestartGraphics() {
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->Shutdown();
	}
	if (zoxRHI::cCtx) {
		zoxRHI::cCtx->Shutdown();
	}
	zoxRHI::Initialize();
	zoxRender::Restart();
}

namespace {

zoxEngineLocal s_engineLocal;


// Saved-clock values travel little-endian whatever the machine.
void AddLittleEndian(zoxArchive& archive, uint64_t value, int bytes) {
	unsigned char data[8];
	for (int i = 0; i < bytes; ++i) {
		data[i] = static_cast<unsigned char>(value >> (8 * i));
	}
	archive.AddChunk(data, bytes);
}

bool NextLittleEndian(zoxArchive& archive, int bytes, uint64_t& value) {
	int size = 0;
	const unsigned char* data = archive.NextChunk(&size);
	if (!data || size < bytes) {
		return false;
	}
	value = 0;
	for (int i = 0; i < bytes; ++i) {
		value |= static_cast<uint64_t>(data[i]) << (8 * i);
	}
	return true;
}

}

const char* StatGroupEngine() {
	return "engine";
}

zoxStatTimerHook& StatTimerGameThread() {
	return s_gameThreadTime;
}

zoxStatTimerHook& StatTimerGameStall() {
	return s_gameStallTime;
}

zoxStatTimerHook& StatTimerGameDraw() {
	return s_gameDrawTime;
}

zoxStatTimerHook& StatTimerGameIdle() {
	return s_gameIdleTime;
}

// ---------------------------------------------------------------------------
// Game thread

zoxGameThread::~zoxGameThread() {
	StopGameThread(true);
}

bool zoxGameThread::StartGameThread() {
	m_bStopping.store(false);
	const bool started = Start("game_thread", zoxPlatformThread::THREAD_PRIORITY_NORMAL);
	if (started) {
		m_bStarted.store(true);
	}
	return started;
}

void zoxGameThread::StopGameThread(bool wait) {
	if (!m_bStarted.load()) {
		return;
	}
	m_bStopping.store(true);
	// A main thread asleep waiting for this thread's work looks again.
	zoxRender::cCommands->WakeMainThread();
	// Nobody runs the loading steps any more: a load waiting for them ends.
	zoxRender::cLoading->DropSteps();
	Stop(wait);
}

bool zoxGameThread::IsCurrentThread() const {
	return m_bStarted.load() && m_threadId.load() == std::this_thread::get_id();
}

int zoxGameThread::Run() {
	// Run is called inline on the main thread while commands are not recorded;
	// only the work thread itself is the game thread.
	if (!zoxPlatform::cThread->IsInMainThread()) {
		m_threadId.store(std::this_thread::get_id());
	}
	try {
		StatTimerGameThread().StartTimer();
		if (m_iTicks > 0) {
			zoxNetwork::cNet->Tick();
			for (; m_iTicks > 0; --m_iTicks) {
				zox::cInterpolantManager->SaveMilliseconds();
				m_engine.RunFrame();
				m_engine.m_iGameTick += 1;
			}
			zoxNetwork::cNet->EndTick();
		}
		StatTimerGameThread().EndTimer();

		StatTimerGameDraw().StartTimer();
		zox::cInterpolantManager->StartDisplay();
		m_engine.DrawFrame();
		zox::cInterpolantManager->EndDisplay();
		StatTimerGameDraw().EndTimer();

		m_engine.UpdateAudio();
	} catch (const zoxException& exception) {
		m_bError = true;
		m_errorMessage = exception.GetMessage();
	}
	return 0;
}

void zoxGameThread::TickAndDrawGame(int32_t ticks) {
	if (IsStopping()) {
		return;
	}
	Wait();
	m_iTicks = ticks;
	if (zoxRender::cCommands->IsEnabled()) {
		SignalWork();
	} else {
		Run();
	}
}

void zoxGameThread::WaitAndFlushCommands() {
	StatTimerGameStall().StartTimer();
	zoxRenderCommandList& commands = *zoxRender::cCommands;
	while (!IsStopping()) {
		// Read first: a wake given after this look ends the sleep below at once.
		const uint32_t seen = commands.WakeCount();
		if (WorkDone()) {
			break;
		}
		commands.ProcessFlushedCommands();
		if (WorkDone() || IsStopping()) {
			break;
		}
		// A pass that loads (a level) keeps the window drawing: a loading
		// frame each frame length, and between them the device work queued
		// for the load, its uploads and then its steps, as much as fits in
		// each frame's budget. Nothing to sleep on until the next frame is
		// due, so the wait is a short sleep.
		zoxRenderLoading& loading = *zoxRender::cLoading;
		if (loading.Active()) {
			const double frameSeconds = 1.0 / static_cast<double>(cl_engineFPS.GetPositiveInt());
			if (loading.DueFrame(zoxPlatform::cTimer->GetSeconds(), frameSeconds)) {
				m_iLoadingFrames += 1;
				zoxRenderLoading::DrawFrame(m_iLoadingFrames);
			}
			const auto clock = [] { return zoxPlatform::cTimer->GetSeconds(); };
			const bool uploaded = loading.RunUploads(clock);
			const bool stepped = loading.RunSteps(clock);
			if (!uploaded && !stepped) {
				zoxPlatform::cTimer->Sleep(1);
			}
			continue;
		}
		commands.WaitForWake(seen);
	}
	StatTimerGameStall().EndTimer();
}

void zoxGameThread::OnWorkDone() {
	zoxRender::cCommands->WakeMainThread();
}

// ---------------------------------------------------------------------------
// Engine object

zoxEngineLocal::zoxEngineLocal() : m_gameThread(*this) {}

zoxEngineLocal::~zoxEngineLocal() {
	m_gameThread.StopGameThread(true);
}

void zoxEngineLocal::RunStartupStep(startupStep_e step) {
	switch (step) {
	case STARTUP_TIMER:
		zoxPlatform::cTimer->Init();
		break;
	case STARTUP_CVARS:
		zox::cCvars->Init();
		break;
	case STARTUP_CLASSES:
		zoxObject::Init();
		break;
	case STARTUP_FILE_SYSTEM:
		zox::cPakFiles->Init();
		break;
	case STARTUP_GAME:
		zox::cGame->Init();
		break;
	case STARTUP_INPUT:
		zoxPlatform::cInput->Init();
		break;
	case STARTUP_JOBS:
		zox::cJobManager->Init();
		break;
	case STARTUP_AUDIO:
		zoxAudio::InitAPI();
		break;
	case STARTUP_MUSIC:
		zox::cMusic->Init();
		break;
	case STARTUP_WINDOW:
		zoxPlatform::cApp->Init();
		break;
	case STARTUP_RHI:
		zoxRHI::Initialize();
		break;
	case STARTUP_RENDERER:
		// The cursor follows the graphics device across restarts. Registered
		// here rather than by the constructor: the renderer's registry is
		// another file's static and may not exist yet when this object is built.
		if (!m_bRestartCallbacksRegistered) {
			zoxRender::Delegate.Register(zoxRenderEvents::OnRestart, this, &zoxEngineLocal::OnRestart);
			zoxRender::Delegate.Register(zoxRenderEvents::OnPostRestart, this, &zoxEngineLocal::OnPostRestart);
			m_bRestartCallbacksRegistered = true;
		}
		zoxRender::Init();
		break;
	case STARTUP_CONSOLE:
		zox::cConsole->Init();
		break;
	case STARTUP_UI:
		zoxUI::Init();
		break;
	}
}

void zoxEngineLocal::InitSubSystems() {
	RunStartupStep(STARTUP_TIMER);
	RunStartupStep(STARTUP_CVARS);
	RunStartupStep(STARTUP_CLASSES);
	RunStartupStep(STARTUP_FILE_SYSTEM);
	RunStartupStep(STARTUP_GAME);
	RunStartupStep(STARTUP_INPUT);
	RunStartupStep(STARTUP_JOBS);
	RunStartupStep(STARTUP_AUDIO);
	RunStartupStep(STARTUP_MUSIC);
	RunStartupStep(STARTUP_WINDOW);
	zoxPlatform::cApp->Printf("Initializing RHI and renderer\n");
	RunStartupStep(STARTUP_RHI);
	RunStartupStep(STARTUP_RENDERER);
	RunStartupStep(STARTUP_CONSOLE);
	RunStartupStep(STARTUP_UI);
}

void zoxEngineLocal::RunShutdownStep(shutdownStep_e step) {
	switch (step) {
	case SHUTDOWN_MOVIE:
		if (zox::cMoviePlayer) {
			zox::cMoviePlayer->Abort();
		}
		break;
	case SHUTDOWN_CONSOLE_HISTORY:
		zox::cConsole->SaveHistoryBufferToFile();
		break;
	case SHUTDOWN_VIDEO_DISPLAY:
		zoxPlatform::cApp->SaveUpdatedVideoDisplay();
		break;
	case SHUTDOWN_JOBS:
		zox::cJobManager->Shutdown();
		break;
	case SHUTDOWN_MUSIC:
		zox::cMusic->Shutdown();
		break;
	case SHUTDOWN_AUDIO:
		zox::cAudio->Shutdown();
		break;
	case SHUTDOWN_RENDERER:
		zoxRender::Shutdown();
		break;
	case SHUTDOWN_FILE_SYSTEM:
		zox::cPakFiles->Shutdown();
		break;
	case SHUTDOWN_CVARS:
		zox::cCvars->Shutdown();
		break;
	case SHUTDOWN_INPUT:
		zoxPlatform::cInput->Shutdown();
		break;
	case SHUTDOWN_CLASSES:
		zoxObject::Shutdown();
		break;
	case SHUTDOWN_STATIC_HEAP:
		zoxTaggedMemory::Purge(hb_static, __FILE__, __LINE__);
		break;
	case SHUTDOWN_OBJECT_HEAP:
		zoxTaggedMemory::Purge(hb_object, __FILE__, __LINE__);
		break;
	case SHUTDOWN_SOCIAL:
		zoxSocial::cManager->Shutdown();
		break;
	case SHUTDOWN_SHADERS:
		// Null when the device never started (an error during start-up).
		if (zoxRHI::cShaders) {
			zoxRHI::cShaders->Shutdown();
		}
		break;
	case SHUTDOWN_CONTEXT:
		if (zoxRHI::cCtx) {
			zoxRHI::cCtx->Shutdown();
		}
		break;
	}
}

void zoxEngineLocal::ShutdownSubSystems() {
	RunShutdownStep(SHUTDOWN_MOVIE);
	if (zoxPlatform::cApp->GetPlatformType() & zoxPlatformApp::PLATFORM_TYPE_DESKTOP_MASK) {
		RunShutdownStep(SHUTDOWN_CONSOLE_HISTORY);
		RunShutdownStep(SHUTDOWN_VIDEO_DISPLAY);
	}
	RunShutdownStep(SHUTDOWN_JOBS);
	RunShutdownStep(SHUTDOWN_MUSIC);
	if (zox::cAudio) {
		RunShutdownStep(SHUTDOWN_AUDIO);
	}
	RunShutdownStep(SHUTDOWN_RENDERER);
	RunShutdownStep(SHUTDOWN_FILE_SYSTEM);
	RunShutdownStep(SHUTDOWN_CVARS);
	RunShutdownStep(SHUTDOWN_INPUT);
	RunShutdownStep(SHUTDOWN_CLASSES);
	RunShutdownStep(SHUTDOWN_STATIC_HEAP);
	RunShutdownStep(SHUTDOWN_OBJECT_HEAP);
	RunShutdownStep(SHUTDOWN_SOCIAL);
	RunShutdownStep(SHUTDOWN_SHADERS);
	RunShutdownStep(SHUTDOWN_CONTEXT);
}

// ---------------------------------------------------------------------------
// Frame loop

int32_t zoxEngineLocal::EngineHz() {
	const int32_t hz = cl_engineHZ.GetPositiveInt();
	const int32_t lowest = static_cast<int32_t>(cl_engineHZ.GetMin());
	const int32_t highest = static_cast<int32_t>(cl_engineHZ.GetMax());
	return hz < lowest ? lowest : (hz > highest ? highest : hz);
}

int32_t zoxEngineLocal::CountTicks(double& leftOver, double deltaSeconds, double tickLengthMs, int32_t maxLateTics) {
	leftOver += deltaSeconds * 1000.0;
	int32_t ticks = 0;
	while (leftOver >= tickLengthMs) {
		ticks += 1;
		leftOver -= tickLengthMs;
	}
	if (ticks < 0) {
		ticks = 0;
	}
	if (ticks > maxLateTics) {
		ticks = maxLateTics;
	}
	return ticks;
}

uint64_t zoxEngineLocal::PacingSleepMicroseconds(double secondsLeft) {
	if (!(secondsLeft > 0.0)) {
		return 0;
	}
	// At most a second per sleep: a rate given as an argument skips the setting's range.
	const double sleep = secondsLeft > 1.0 ? 1.0 : secondsLeft;
	// Rounded up: a wake-up a few microseconds early would only sleep again.
	return static_cast<uint64_t>(std::ceil(sleep * 1.0e6));
}

double zoxEngineLocal::NextFrameTime(double dueTime, double now, double frameSeconds) {
	const double next = dueTime + frameSeconds;
	// A short stall (the system gave the processor elsewhere) is caught up
	// with frames run as soon as they can; after a long one the schedule
	// starts again from now rather than running a burst of frames.
	return next > now - MAX_CATCH_UP_FRAMES * frameSeconds ? next : now + frameSeconds;
}

int32_t zoxEngineLocal::GetNextTickCount() {
	const double tickLength = 1000.0 / static_cast<double>(EngineHz());
	return CountTicks(leftOverTime, m_dDeltaTime, tickLength, cl_maxlatetics.GetPositiveInt());
}

namespace {

// Whether the command line gives the setting, as "+name value" or in
// "-setvar"'s pairs (read as the settings' own start-up reads them).
bool CommandLineSets(zoxPlatformApp& app, const char* name) {
	const zoxStr plus = zoxStr("+") + name;
	const int32_t given = app.CheckParam(plus.c_str());
	if (given > 0 && given + 1 < app.m_iArgc) {
		return true;
	}
	const int32_t first = app.CheckParam("-setvar");
	if (first <= 0 || !app.m_ppArgv) {
		return false;
	}
	for (int32_t i = first + 1; i + 1 < app.m_iArgc; i += 2) {
		const char* setting = app.m_ppArgv[i];
		const char* value = app.m_ppArgv[i + 1];
		if (!setting || !value || setting[0] == '-' || value[0] == '-') {
			break;
		}
		if (strcasecmp(setting, name) == 0) {
			return true;
		}
	}
	return false;
}

}

void zoxEngineLocal::InitEngineRate() {
	// A rate the player gave on the command line is kept, first start or not.
	if (zoxPlatform::cApp->UserConfigExists(zoxPlatformApp::USER_CONFIG) ||
		CommandLineSets(*zoxPlatform::cApp, cl_engineFPS.GetName())) {
		return;
	}
	// A display that reports no rate keeps the configured frame rate.
	const int32_t refresh = v_refresh.GetInt();
	if (refresh > 0) {
		cl_engineFPS.Set(refresh);
	}
}

void zoxEngineLocal::BeginRunGame() {
	InitCursor();
	InitEngineRate();
	zox::cGame->Start();
	m_dLastTime = zoxPlatform::cTimer->GetSeconds();
	// The first frame is due one frame length after the loop starts.
	m_dNextFrameTime = m_dLastTime + 1.0 / static_cast<double>(cl_engineFPS.GetPositiveInt());
	m_gameThread.StartGameThread();
	m_dAccumulatedTime = 0.0;
	m_bFrameLoopRunning = true;
}

void zoxEngineLocal::RunGame() {
	BeginRunGame();
	for (;;) {
		RunFramePass();
	}
}

void zoxEngineLocal::RunFramePass() {
	zoxSocial::cManager->Update();
	zoxPlatform::cApp->CheckVideoRestart();
	// A suspended application (never on a desktop) only keeps its input alive.
	while (zoxPlatform::cApp->IsSuspended()) {
		zoxPlatform::cTimer->Sleep(1);
		zoxPlatform::cInput->PollInput();
	}

	const double now = zoxPlatform::cTimer->GetSeconds();
	m_dAccumulatedTime += now - m_dLastTime;
	m_dLastTime = now;

	// Frames are due on a fixed schedule, each one frame length after the
	// last one's due time rather than after the moment it ran: a wake-up that
	// comes late shortens the next wait instead of slowing the rate.
	const double frameSeconds = 1.0 / static_cast<double>(cl_engineFPS.GetPositiveInt());
	const bool fixedStep = cl_timedemo.GetBool();
	if (fixedStep) {
		// One tick's time for every frame, whatever the clock says.
		m_dNextFrameTime = now;
		m_dAccumulatedTime = 1.0 / static_cast<double>(EngineHz());
	} else if (now < m_dNextFrameTime) {
		if (!cl_engineNoSleep.GetBool()) {
			const uint64_t sleep = PacingSleepMicroseconds(m_dNextFrameTime - now);
			if (sleep > 0) {
				zoxPlatform::cTimer->SleepMicroseconds(sleep);
			} else {
				zoxPlatform::cTimer->Sleep(0);
			}
		}
		return;
	}
	m_dNextFrameTime = NextFrameTime(m_dNextFrameTime, now, frameSeconds);

	m_dDeltaTime = m_dAccumulatedTime < 0.0 ? 0.0 : (m_dAccumulatedTime > 1.0 ? 1.0 : m_dAccumulatedTime);
	m_iFrameRate = static_cast<int32_t>(std::ceil(1000.0f / static_cast<float>(m_dDeltaTime * 1000.0)));
	m_iTimeMs += static_cast<int32_t>(m_dAccumulatedTime * 1000.0);

	int32_t ticks = GetNextTickCount();
	if (fixedStep) {
		// The carried remainder may hold a fraction of a tick: exactly one.
		ticks = 1;
		leftOverTime = 0.0;
	}
	zox::cInterpolantManager->UpdateRate(EngineHz());
	if (m_bOneTick) {
		m_bOneTick = false;
		if (ticks > 1) {
			ticks = 1;
		}
	}

	zoxRender::FinishFrameAndSwapBuffers();

	StatTimerGameIdle().StartTimer();
	if (ticks > 0) {
		zoxPlatform::cInput->PollInput();
		ProcessEvents();
	}
	m_gameThread.TickAndDrawGame(ticks);
	StatTimerGameIdle().EndTimer();

	zoxRender::cCommands->Process();
	m_gameThread.WaitAndFlushCommands();

	if (m_gameThread.m_bError) {
		m_gameThread.StopGameThread(true);
		zoxPlatform::cApp->Error("Game thread exception - %s\n", m_gameThread.m_errorMessage.c_str());
	}

	zoxTaggedMemory::GarbageCollect(__FILE__, __LINE__);
	m_dAccumulatedTime = 0.0;

	// A quit asked for during start-up waits until the first frame has been
	// drawn through (its recorded commands run a pass later), so that what
	// the start-up scripts asked of that frame (a screenshot) happens. A game
	// that never finishes a frame still quits after a few passes.
	if (m_bShutdownPending && (m_iFramesFinished.load() > 0 || ++m_iPendingShutdownPasses > 8)) {
		m_bShutdownPending = false;
		Shutdown();
	}
}

void zoxEngineLocal::ProcessEvents() {
	inputEvent_s queued;
	while (zoxPlatform::cInput->FetchEvent(queued)) {
		inputEvent_s event = queued;
		zoxInputCvars::ProfileButton(event);
		if (zox::cConsole->ProcessInput(&event)) {
			continue;
		}
		if (zoxUI::ProcessInput(&event)) {
			continue;
		}
		zox::cGame->ProcessInput(&event);
	}
}

void zoxEngineLocal::RunFrame() {
	zox::cConsole->Tick();
	zox::cGame->Tick();
	zoxUI::Tick();
}

void zoxEngineLocal::DrawFrame() {
	// Each engine pass is recorded as one command while the game thread
	// records, and runs at once otherwise (AddCommand makes that test).
	zoxRender::cCommands->AddCommand([] {
		zoxRHI::cState->StartFrame();
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
		zoxRenderUtils::ClearStatTexts();
	});

	zox::cGame->Draw();
	// A problem report's picture is the game's scene alone, before the UI,
	// the console and the overlay are drawn over it.
	zoxRender::cCommands->AddCommand([this] { CaptureRequestedReportPicture(); });
	zoxUI::Draw();

	zoxRender::cCommands->AddCommand([this] {
		// The statistics lines go under the console: its panel, once down,
		// keeps them off the console's text.
		PrintRHIInfo();
		zoxRenderUtils::ProcessStatsText();
		zoxRenderUtils::DrawConsoleAndStats();
		zoxRender::ApplyDisplayBrightness();
		DrawCursor();
	});

	zoxRender::cCommands->AddCommand([this, frame = m_iFramesDrawn.load()] {
		CaptureRequestedScreenShot(frame);
		zoxRHI::cState->EndFrame();
		m_iFramesFinished.fetch_add(1);
	});
	m_iFramesDrawn.fetch_add(1);

	m_iFrameCount += 1;
}

void zoxEngineLocal::PrintRHIInfo() {
	if (!m_bShowRHIInfo) {
		return;
	}
	if (zoxRHI::cState) {
		for (const zoxHashKey& entry : zoxRHI::cState->GetDebugInfo()) {
			zoxRenderUtils::PrintStatsText(entry.Key().c_str(), "%s", entry.Value().c_str());
		}
	}
	zoxRenderUtils::AddDebugLineSpacing();
	zoxRHIContext::rhiGPUInfo_t gpu;
	if (zoxRHI::cCtx) {
		zoxRHI::cCtx->GetGPUInfo(gpu);
	}
	// A figure the driver keeps to itself is said to be unknown, not 0.
	const auto memory = [](const char* label, uint64_t bytes) {
		if (bytes == zoxRHIContext::rhiGPUInfo_t::UNKNOWN) {
			zoxRenderUtils::PrintStatsText(label, "unknown");
		} else {
			zoxRenderUtils::PrintStatsText(label, "%llumb", static_cast<unsigned long long>(bytes >> 20));
		}
	};
	memory("Dedicated Memory", gpu.dedicatedVideoMemory);
	memory("Available Memory", gpu.currentAvailableMemory);
	zoxRenderUtils::AddDebugLineSpacing();
}

void zoxEngineLocal::UpdateAudio() {
	if (zox::cAudio) {
		zox::cAudio->Update();
	}
	const float volume = snd_musicvolume.GetFloat();
	if (zox::cMusic->m_fVolume != volume) {
		zox::cMusic->SetVolume(volume);
	}
}

void zoxEngineLocal::ForceFrame() {
	zoxPlatform::cInput->PollInput();
	ProcessEvents();
	zox::cConsole->Tick();
	zox::cGame->Tick();
	zoxUI::Tick();
	m_iGameTick += 1;
	DrawFrame();
	UpdateAudio();
}

// ---------------------------------------------------------------------------
// Shutdown, threads, errors and rates

void zoxEngineLocal::Shutdown() {
	zoxAssert(!InGameThread());
	if (!m_bFrameLoopRunning) {
		// Asked for while the services are still starting (a configuration
		// script): the first frame carries it out once they all run.
		m_bShutdownPending = true;
		return;
	}
	m_gameThread.StopGameThread(true);
	zox::cGame->Stop();
	zoxPlatform::cApp->Shutdown();
}

bool zoxEngineLocal::InGameThread() {
	return m_gameThread.IsCurrentThread();
}

void zoxEngineLocal::GameThreadError(const char* fmt, ...) {
	// One buffer per thread: the main thread may format while the game thread does.
	thread_local char t_message[4096];
	va_list args;
	va_start(args, fmt);
	zoxStr::VSNPrintf(t_message, sizeof(t_message), fmt ? fmt : "", args);
	va_end(args);
	throw zoxException(t_message);
}

double zoxEngineLocal::GetClockSpeed() {
	return 1000.0 / static_cast<double>(EngineHz());
}

double zoxEngineLocal::GetTargetedTime() {
	return 1.0 / static_cast<double>(cl_engineFPS.GetPositiveInt());
}

// ---------------------------------------------------------------------------
// Saved engine clock

void zoxEngineLocal::Serialize(zoxArchive& archive) {
	zoxArchive clock;
	clock.Init();
	uint64_t deltaBits = 0;
	std::memcpy(&deltaBits, &m_dDeltaTime, sizeof(deltaBits));
	AddLittleEndian(clock, static_cast<uint32_t>(m_iTimeMs), 4);
	AddLittleEndian(clock, static_cast<uint32_t>(m_iReserved1), 4);
	AddLittleEndian(clock, deltaBits, 8);
	AddLittleEndian(clock, static_cast<uint32_t>(m_iGameTick), 4);
	AddLittleEndian(clock, static_cast<uint32_t>(m_iFrameCount), 4);
	AddLittleEndian(clock, static_cast<uint32_t>(m_iReserved2), 4);
	AddLittleEndian(clock, static_cast<uint32_t>(m_iReserved3), 4);
	archive.AddArchive(clock);
}

bool zoxEngineLocal::Deserialize(zoxArchive& archive) {
	// A save comes from outside: nothing changes unless all seven values are there.
	uint64_t values[7] = {};
	const int sizes[7] = {4, 4, 8, 4, 4, 4, 4};
	for (int i = 0; i < 7; ++i) {
		if (!NextLittleEndian(archive, sizes[i], values[i])) {
			return false;
		}
	}
	// The clock and the tick count grow from here on: a value at the edge of
	// their range would overflow within the next ticks.
	const int32_t timeMs = static_cast<int32_t>(static_cast<uint32_t>(values[0]));
	const int32_t gameTick = static_cast<int32_t>(static_cast<uint32_t>(values[3]));
	if (timeMs < 0 || timeMs > ARCHIVE_MAX_COUNTER || gameTick < 0 || gameTick > ARCHIVE_MAX_COUNTER) {
		zoxPlatform::Warn("zoxEngine::Deserialize: engine time %i or game tick %i out of range, refused\n", timeMs,
			gameTick);
		return false;
	}
	m_iTimeMs = static_cast<int32_t>(static_cast<uint32_t>(values[0]));
	m_iReserved1 = static_cast<int32_t>(static_cast<uint32_t>(values[1]));
	std::memcpy(&m_dDeltaTime, &values[2], sizeof(m_dDeltaTime));
	m_iGameTick = static_cast<int32_t>(static_cast<uint32_t>(values[3]));
	m_iFrameCount = static_cast<int32_t>(static_cast<uint32_t>(values[4]));
	m_iReserved2 = static_cast<int32_t>(static_cast<uint32_t>(values[5]));
	m_iReserved3 = static_cast<int32_t>(static_cast<uint32_t>(values[6]));
	return true;
}

void zoxEngineLoop::RegisterHooks() {
	zox::cEngine = &s_engineLocal;
	zoxRender::cCommands->SetGameThreadQuery(&s_renderCommandHooks);
	zoxRender::cCommands->SetStats(&s_renderCommandHooks);
}
