#pragma once
/*
  zoxEngineLocal: the one engine object (zox::cEngine) and its game thread.

  Frame loop (main thread, RunGame = BeginRunGame, then RunFramePass
  forever). A pass that finds less than one frame (1 / cl_engineFPS) of
  accumulated time only updates the online services, checks for a video
  restart and sleeps until 0.2 ms before the frame is due (the timer's
  microsecond sleep), then only yields, so the frame is not late. A due
  pass:
  - clamps the frame's time to 0..1 s (m_dDeltaTime) and counts the due game
    ticks in whole steps of 1000 / cl_engineHZ ms from a carried remainder
    (leftOverTime), at most cl_maxlatetics; the one-tick flag caps them at 1;
  - presents the previous frame and flips the render-command lists;
  - with ticks due, polls input and dispatches the events (console, UI
    layer, game; the first taker ends an event's dispatch);
  - hands the tick count to the game thread and wakes it (or runs its work
    inline while render commands are not recorded), executes the commands
    recorded in the previous pass, and waits for the game thread, executing
    meanwhile whatever it flushes for immediate execution (the wait sleeps
    until the game thread is done or asks for a flush);
  - ends the program when the game thread caught a zoxException, and
    empties the one-frame heap "auto".

  Game thread ("game_thread", zoxGameThread::Run, once per due frame): the
  network tick, then per tick the interpolation's tick time, the console, the
  game and the UI layer, then the network's end of tick; then DrawFrame,
  which records the engine's frame-begin pass, the game's and the UI's
  drawing and the engine's overlay and frame-end passes as render commands
  (so drawing runs one frame behind: the main thread executes frame k - 1
  while the game thread records frame k); then the audio update and the
  music volume. A zoxException stops the work; the main thread reports it.

  Screenshots and problem reports are in zoxEngineScreenshot.cpp, the
  engine-drawn cursor in zoxEngineCursor.cpp. With `statrhi` on, the
  overlay pass queues the render state's figures and the GPU memory as
  statistics text (PrintRHIInfo; "unknown" for a figure the driver does not
  tell) before the queue is drawn, under the console and its panel.

  Start-up and shutdown run their steps through RunStartupStep and
  RunShutdownStep in the fixed orders of InitSubSystems and
  ShutdownSubSystems; each step is one service's initialisation or shutdown.

  A Shutdown asked for before the frame loop runs (a `quit` in a
  configuration script read during start-up) is carried out at the end of
  the first frame, once every service has started: shutting down services
  that have not started yet would touch what does not exist.

  Threads: as zoxEngine. The frame-loop members (timing, leftOverTime) are
  the main thread's; zoxGameThread's m_iTicks is written by the main thread
  only while the game thread is idle, m_bError and m_errorMessage by the game
  thread only while it works.
*/
#include "core/zoxEngine.h"
#include "core/zoxStatHooks.h"
#include "core/zoxWorkThread.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class zoxEngineLocal;
class zoxRHITexture;

class zoxGameThread : public zoxWorkThread {
public:
	explicit zoxGameThread(zoxEngineLocal& engine) : m_engine(engine) {}
	~zoxGameThread() override;

	// The per-frame work of the game thread.
	int Run() override;
	// The hand-over on its own: wait until idle, store the ticks, then wake
	// the thread or run the work here. Nothing while the thread is stopping.
	void TickAndDrawGame(int32_t ticks);
	// Main thread: waits until this pass's work is done, executing the
	// commands the game thread flushes meanwhile and, while the game loads
	// (zoxRenderLoading), presenting loading frames and running its steps.
	void WaitAndFlushCommands();

	// Starts "game_thread"; returns once it is idle.
	bool StartGameThread();
	// Asks the thread to end (and waits for it when asked to).
	void StopGameThread(bool wait);
	bool IsStopping() const { return m_bStopping.load(); }
	// True on the game thread itself while it runs its work.
	bool IsCurrentThread() const;

protected:
	// Ends the main thread's sleep in WaitAndFlushCommands.
	void OnWorkDone() override;
public:

	// Ticks to run in the next Run; 1 until the first hand-over.
	int32_t m_iTicks = 1;
	bool m_bError = false;
	zoxStr m_errorMessage;

private:
	zoxEngineLocal& m_engine;
	// Loading frames presented while waiting (main thread); turns their icon.
	int32_t m_iLoadingFrames = 0;
	std::atomic<bool> m_bStopping{false};
	std::atomic<bool> m_bStarted{false};
	std::atomic<std::thread::id> m_threadId{};
};

class zoxEngineLocal : public zoxEngine {
public:
	// The steps of the start-up, in their order.
	enum startupStep_e : int32_t {
		STARTUP_TIMER,
		STARTUP_CVARS,
		STARTUP_CLASSES,
		STARTUP_FILE_SYSTEM,
		STARTUP_GAME,
		STARTUP_INPUT,
		STARTUP_JOBS,
		STARTUP_AUDIO,
		STARTUP_MUSIC,
		STARTUP_WINDOW,
		STARTUP_RHI,
		STARTUP_RENDERER,
		STARTUP_CONSOLE,
		STARTUP_UI,
	};
	// The steps of the shutdown, in their order.
	enum shutdownStep_e : int32_t {
		SHUTDOWN_MOVIE,
		SHUTDOWN_CONSOLE_HISTORY,
		SHUTDOWN_VIDEO_DISPLAY,
		SHUTDOWN_JOBS,
		SHUTDOWN_MUSIC,
		SHUTDOWN_AUDIO,
		SHUTDOWN_RENDERER,
		SHUTDOWN_FILE_SYSTEM,
		SHUTDOWN_CVARS,
		SHUTDOWN_INPUT,
		SHUTDOWN_CLASSES,
		SHUTDOWN_STATIC_HEAP,
		SHUTDOWN_OBJECT_HEAP,
		SHUTDOWN_SOCIAL,
		SHUTDOWN_SHADERS,
		SHUTDOWN_CONTEXT,
	};

	zoxEngineLocal();
	virtual ~zoxEngineLocal();
	zoxEngineLocal(const zoxEngineLocal&) = delete;
	zoxEngineLocal& operator=(const zoxEngineLocal&) = delete;

	void InitSubSystems() override;
	void ShutdownSubSystems() override;
	[[noreturn]] void RunGame() override;
	void Shutdown() override;
	bool CloseRequested() override { return m_bCloseRequested && m_bShutdownPending; }
	// Asks for a screenshot of the next frame drawn after the ask: the capture
	// runs at the end of that frame's drawing, before it is presented, since
	// the back buffer holds nothing defined between frames. A frame recorded
	// before the ask whose commands have not run yet is passed over: it shows
	// the game as it was before whatever the ask followed.
	void ScreenShot() override;
	// Writes the window's pixels to the next free "shot%03d" file now.
	void WriteScreenShot();
	// Runs a requested capture when frame (its number among the frames
	// drawn) is one the ask may show; the end of every frame's drawing calls it.
	void CaptureRequestedScreenShot(int32_t frame);
	// Writes the game's information now; the picture is the scene of the
	// next frame the game draws, captured right after the game's drawing
	// (a report asked for during start-up has no frame to read before that).
	void DoBugReport(const zoxStr& title) override;
	// Writes a requested report picture; each frame calls it after the game's drawing.
	void CaptureRequestedReportPicture();
	void SetCursor(zoxRHITexture* texture, int32_t x, int32_t y) override;
	void RestoreCursor() override;
	void Serialize(zoxArchive& archive) override;
	bool Deserialize(zoxArchive& archive) override;
	void ForceFrame() override;
	bool InGameThread() override;
	zoxGameThread* GameThread() override { return &m_gameThread; }
	[[noreturn]] void GameThreadError(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
	double GetClockSpeed() override;
	double GetTargetedTime() override;

	// RunGame's steps before the loop, and one pass of the loop.
	void BeginRunGame();
	void RunFramePass();

	// Dispatch of the queued input events (main thread).
	void ProcessEvents();
	// One tick of the console, the game and the UI layer.
	void RunFrame();
	void DrawFrame();
	// The due ticks of this frame from m_dDeltaTime and leftOverTime.
	int32_t GetNextTickCount();
	void InitEngineRate();
	void InitCursor();
	void DrawCursor();
	// Renderer-restart callbacks of the cursor.
	void OnRestart();
	void OnPostRestart();
	// With `statrhi` on, queues the render state's debug figures and the GPU
	// memory as statistics text; the overlay pass calls it.
	void PrintRHIInfo();
	// The audio update and the music-volume rule that end the game thread's work.
	void UpdateAudio();

	// The tick count: adds the frame's milliseconds to leftOverTime, takes
	// whole ticks of tickLengthMs from it and clamps the count to 0 ...
	// maxLateTics (ticks cut by the clamp are dropped, their time spent).
	static int32_t CountTicks(double& leftOverTime, double deltaSeconds, double tickLengthMs, int32_t maxLateTics);
	// What a pass with secondsLeft until its frame is due sleeps: whole
	// microseconds rounded up, at most a second; 0 (only yield) when due.
	// A late wake-up costs nothing on the fixed schedule below.
	static uint64_t PacingSleepMicroseconds(double secondsLeft);
	// The due time of the frame after one due at dueTime that runs at now:
	// one frame length later, or one frame length after now once the loop
	// has fallen more than MAX_CATCH_UP_FRAMES behind.
	static double NextFrameTime(double dueTime, double now, double frameSeconds);
	static constexpr double MAX_CATCH_UP_FRAMES = 4.0;
	// The game rate within its setting's range (a "+" argument stores text
	// without the range).
	static int32_t EngineHz();

	// The engine's side of the platform's imports (main thread): the window's
	// close request, whether the engine draws its cursor, and the video
	// restart's graphics work around the new window.
	static void QuitRequested();
	static bool CursorShown();
	static void ReleaseGraphics();
	static void RestartGraphics();

	// Milliseconds of game time not yet consumed by whole ticks.
	double leftOverTime = 0.0;
	// The cursor's texture, a counted reference (null draws no cursor).
	zoxRefCountPtr<zoxRHITexture> m_pCursorTexture;

protected:
	// One step of the start-up or shutdown: the named service's call.
	virtual void RunStartupStep(startupStep_e step);
	virtual void RunShutdownStep(shutdownStep_e step);

	zoxGameThread m_gameThread;

private:
	double m_dLastTime = 0.0;
	double m_dAccumulatedTime = 0.0;
	// When the next frame is due (seconds of the platform timer).
	double m_dNextFrameTime = 0.0;
	// Set once BeginRunGame has started the game thread.
	bool m_bFrameLoopRunning = false;
	// A Shutdown asked for before the frame loop ran; it is carried out once
	// a frame has been drawn through (or after a few passes without one).
	bool m_bShutdownPending = false;
	// The pending shutdown came from the window being closed (not a script).
	bool m_bCloseRequested = false;
	int32_t m_iPendingShutdownPasses = 0;
	// Frames whose drawing commands have all run (main thread).
	std::atomic<int32_t> m_iFramesFinished{0};
	bool m_bRestartCallbacksRegistered = false;

private:
	// The first frame a requested screenshot may show; -1 when none is asked for.
	std::atomic<int32_t> m_iScreenShotFrame{-1};
	// Frames the game has drawn (recorded, while commands are recorded).
	std::atomic<int32_t> m_iFramesDrawn{0};
	// The picture path of a requested report; set on the command's thread,
	// taken by the capture on the thread that runs the frame's commands.
	std::mutex m_reportLock;
	zoxStr m_reportPicturePath;
	std::atomic<bool> m_bReportRequested{false};
};

// The statistics of the group "engine" (declared for the overlay to adopt).
const char* StatGroupEngine();
zoxStatTimerHook& StatTimerGameThread();
zoxStatTimerHook& StatTimerGameStall();
zoxStatTimerHook& StatTimerGameDraw();
zoxStatTimerHook& StatTimerGameIdle();

class zoxCvar;
extern zoxCvar cl_engineFPS;
extern zoxCvar cl_engineHZ;
extern zoxCvar cl_maxlatetics;
extern zoxCvar cl_engineNoSleep;
extern zoxCvar cl_timedemo;
extern zoxCvar cl_saveScreenshotsAsJPEG;
