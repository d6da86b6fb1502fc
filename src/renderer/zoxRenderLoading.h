#pragma once
/*
  zoxRenderLoading: frames the main thread presents on its own while the game
  thread holds a pass for longer than a frame (a level being loaded), and the
  device work spread over those frames. Reached through zoxRender::cLoading.

  - The game thread brackets such work with Begin and End. In between, the
    frame loop, waiting for the game thread, asks DueFrame once per wait;
    each frame length it answers true and the loop presents a loading frame
    (DrawFrame: the loading icon on black, turning with the clock), so the
    window keeps moving however long the load takes.
  - Each loading frame has a work budget, a share of its length
    (WORK_SHARE of it, from the frame's start, the frame's own drawing
    included): the main thread spends it on the load's device work and
    sleeps through the rest, so a load takes as long as its work needs and
    no frame of it runs late.
  - Steps queued by the game thread (QueueStep) run on the main thread, their
    calls as many as fit in each loading frame's budget and at least one
    (RunSteps), until a step answers that it is done;
    End waits for the queue to empty (at most WAIT_SECONDS), so what the
    steps make exists before the frame that uses it is recorded; a main
    thread that stops (the game thread being stopped) drops the queue
    instead (DropSteps). Device
    work too big for one frame (a level's first render targets) is cut into
    steps that each make one object.
  - Steps only make ahead of time what a frame would make anyway: outside
    Begin and End, or with the queue full, QueueStep refuses the step
    (false) and the frame that needs the work does it. Outside Begin and End
    nothing is due and no step runs.
  - Steps are plain functions kept in a fixed queue.
  - Uploads (QueueUpload) are device work that makes a load's objects from
    data the game thread already holds (a texture from a decoded picture).
    They would all run in the first level frame, as render commands do; here
    the main thread runs them between loading frames in the order queued,
    as many as fit in each frame's budget (at least one) and before the
    steps, so no frame of the load holds them all. End waits for them as for the steps.
    A list of render commands may use what they make, so none runs ahead of
    them (RunAllUploads before a list runs). A dropped upload is destroyed
    unrun, releasing what it held.
  - Each upload and step run is timed as the load's upload stage
    (zoxLoadStages), while the load frame record watches.

  Threads: Begin, End, QueueStep and QueueUpload on the game thread;
  DueFrame, RunStep, RunSteps, RunUploads, RunAllUploads and DrawFrame on the main
  thread.
*/
#include "renderer/zoxRenderCommand.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class zoxRenderLoading {
public:
	// A step of main-thread work: true while it has more to do.
	using step_t = bool (*)();

	static constexpr int32_t MAX_STEPS = 8;
	// End gives up waiting for the steps after this long (a main thread that
	// stopped drawing must not hold the game thread forever).
	static constexpr double WAIT_SECONDS = 10.0;
	// The load's work's share of each loading frame, its drawing included:
	// half leaves the other half for a machine busy with other work.
	static constexpr double WORK_SHARE = 0.5;
	// The budget until the first loading frame tells the frame length.
	static constexpr double FIRST_BUDGET_SECONDS = 0.006;

	zoxRenderLoading() = default;
	~zoxRenderLoading();
	zoxRenderLoading(const zoxRenderLoading&) = delete;
	zoxRenderLoading& operator=(const zoxRenderLoading&) = delete;

	// Game thread. now: the clock in seconds; the first loading frame is
	// due one frame length after it.
	void Begin(double now);
	// Game thread: waits for the queued steps, then ends the loading frames.
	void End();
	// True between Begin and End.
	bool Active() const { return m_bActive.load(std::memory_order_acquire); }
	// Queues the step for the loading frames; false, not queued, outside
	// Begin and End or with the queue full.
	bool QueueStep(step_t step);

	// Game thread: queues the upload, taking it (upload is left empty);
	// false, the upload left with the caller, outside Begin and End or
	// after a drop.
	bool QueueUpload(std::unique_ptr<zoxRenderCommandBase>& upload);

	// Main thread: whether a loading frame is due at now with frames of
	// frameSeconds; a true answer books the next one a frame length later
	// and starts that frame's work budget (WORK_SHARE of frameSeconds).
	bool DueFrame(double now, double frameSeconds);
	// Main thread: runs queued uploads in order while clock() is within the
	// budget of the last loading frame (or FIRST_BUDGET_SECONDS of Begin),
	// at least one per frame. True when it ran any.
	bool RunUploads(double (*clock)());
	// Main thread: calls of the queued steps, in order, while clock() is
	// within the same budget, at least one per frame. True when it made any.
	bool RunSteps(double (*clock)());
	// Main thread: runs every queued upload, budget or not.
	void RunAllUploads();
	// Main thread: one call of the first queued step; a finished step leaves
	// the queue. False when nothing was queued.
	bool RunStep();
	// Main thread: the loading icon on black over the whole window,
	// presented; tick turns the icon as the game tick does.
	static void DrawFrame(int32_t tick);

	// Main thread, when it stops running steps (the game thread is being
	// stopped): the queue is emptied unrun and refuses steps until the next
	// Begin, so End does not wait for it.
	void DropSteps();

	// Steps still queued (for End and the tests).
	int32_t PendingSteps() const;
	// Uploads queued or running.
	int32_t PendingUploads() const;

private:
	// The first queued upload, taken off the queue; null when none.
	zoxRenderCommandBase* TakeUpload();
	// Done with an upload taken by TakeUpload.
	void FinishUpload(zoxRenderCommandBase* upload);
	// Under the lock: nothing queued or running is left for End.
	bool Drained() const { return m_iSteps == 0 && m_iUploads == 0; }

	std::atomic<bool> m_bActive{false};
	mutable std::mutex m_mutex;
	std::condition_variable m_drained;
	step_t m_steps[MAX_STEPS] = {};
	int32_t m_iSteps = 0;
	// When the next loading frame is due; set by Begin, moved on by DueFrame.
	double m_dNextFrame = 0.0;
	bool m_bFrameBooked = false;
	bool m_bDropped = false;
	double m_dBeginTime = 0.0;
	// Uploads in order through their m_pNext; m_iUploads counts those queued
	// and the one running.
	zoxRenderCommandBase* m_pUploadHead = nullptr;
	zoxRenderCommandBase* m_pUploadTail = nullptr;
	int32_t m_iUploads = 0;
	// Where the current loading frame's work budget began, how long it is,
	// and whether an upload and a step ran in it.
	double m_dBudgetStart = 0.0;
	double m_dBudgetSeconds = FIRST_BUDGET_SECONDS;
	bool m_bUploadedThisFrame = false;
	bool m_bSteppedThisFrame = false;
};

namespace zoxRender {
extern zoxRenderLoading* cLoading;
}
