/*
 * Spreads a load's device work over slices of main-thread time while the game thread is busy. One
 * mutex guards the step array, the linked list of uploads and the budget fields, and the work
 * itself runs with that mutex released. An entry stays counted until its work has finished, not
 * just until it is picked up, and the call that empties both counts wakes End. Begin has to come
 * first, because both queue calls refuse while inactive; DueFrame then opens a fresh budget
 * whenever it answers true.
 */
#include "renderer/zoxRenderLoading.h"

#include "core/zoxLoadStages.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxAsyncImage.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxLoadFrameTimes.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <chrono>

namespace {
zoxRenderLoading g_cLoading;

void ExecuteTimed(zoxRenderCommandBase* upload) {
	const zoxLoadStageTimer timed(zoxLoadStages::UPLOAD);
	upload->Execute();
}
}

zoxRenderLoading* zoxRender::cLoading = &g_cLoading;

zoxRenderLoading::~zoxRenderLoading() {
	// Uploads still queued here are deleted without being run; the link is read before the delete
	// that destroys it.
	while (zoxRenderCommandBase* upload = m_pUploadHead) {
		m_pUploadHead = upload->m_pNext;
		delete upload;
	}
}

void zoxRenderLoading::Begin(double now) {
	std::lock_guard<std::mutex> lock(m_mutex);
	m_dBeginTime = now;
	m_dBudgetStart = now;
	m_dBudgetSeconds = FIRST_BUDGET_SECONDS;
	m_bUploadedThisFrame = false;
	m_bSteppedThisFrame = false;
	// Begin does not know the frame length, so the first DueFrame call books the first frame from
	// m_dBeginTime.
	m_bFrameBooked = false;
	m_bDropped = false;
	// Set after the other fields, because DueFrame reads this flag before it takes the lock.
	m_bActive.store(true, std::memory_order_release);
	// The main thread may already have looked and gone to sleep until the
	// game thread's pass is done, which now waits on it for the uploads:
	// it is woken to draw the loading frames and run them.
	if (zoxRender::cCommands) {
		zoxRender::cCommands->WakeMainThread();
	}
}

void zoxRenderLoading::End() {
	// The wait gives up the mutex while it sleeps, which lets the main thread take it to finish
	// work; the condition is tested again at each wake-up.
	std::unique_lock<std::mutex> lock(m_mutex);
	// Uploads left after the wait run before the next list of commands.
	m_drained.wait_for(lock, std::chrono::duration<double>(WAIT_SECONDS), [this] { return Drained(); });
	m_bActive.store(false, std::memory_order_release);
}

bool zoxRenderLoading::QueueStep(step_t step) {
	std::lock_guard<std::mutex> lock(m_mutex);
	if (!step || !Active() || m_bDropped || m_iSteps >= MAX_STEPS) {
		return false;
	}
	m_steps[m_iSteps++] = step;
	return true;
}

bool zoxRenderLoading::QueueUpload(std::unique_ptr<zoxRenderCommandBase>& upload) {
	std::lock_guard<std::mutex> lock(m_mutex);
	if (!upload || !Active() || m_bDropped) {
		return false;
	}
	// Ownership moves only after the refusals above, so a false answer leaves the caller's pointer
	// intact.
	zoxRenderCommandBase* queued = upload.release();
	queued->m_pNext = nullptr;
	if (m_pUploadTail) {
		m_pUploadTail->m_pNext = queued;
	} else {
		m_pUploadHead = queued;
	}
	m_pUploadTail = queued;
	m_iUploads += 1;
	return true;
}

bool zoxRenderLoading::DueFrame(double now, double frameSeconds) {
	if (!Active()) {
		return false;
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	if (!m_bFrameBooked) {
		// With Begin at 10.0 and frames of 0.02 s, the first is due at 10.02. If it is only asked
		// for at 10.05, the next is booked for 10.07 and this one gets a budget of 0.01 s.
		m_dNextFrame = m_dBeginTime + frameSeconds;
		m_bFrameBooked = true;
	}
	if (now < m_dNextFrame) {
		return false;
	}
	// A frame that ran late books the next one a whole frame after it, not
	// a burst to catch up.
	m_dNextFrame = now + frameSeconds;
	m_dBudgetStart = now;
	m_dBudgetSeconds = frameSeconds * WORK_SHARE;
	m_bUploadedThisFrame = false;
	m_bSteppedThisFrame = false;
	return true;
}

// The caller holds the lock. m_iUploads is left alone, so End keeps waiting until FinishUpload has
// counted the upload off.
zoxRenderCommandBase* zoxRenderLoading::TakeUpload() {
	zoxRenderCommandBase* upload = m_pUploadHead;
	if (upload) {
		m_pUploadHead = upload->m_pNext;
		// A tail left pointing at the taken upload would make QueueUpload link new work to a
		// deleted object.
		if (!m_pUploadHead) {
			m_pUploadTail = nullptr;
		}
		upload->m_pNext = nullptr;
	}
	return upload;
}

void zoxRenderLoading::FinishUpload(zoxRenderCommandBase* upload) {
	// Destroyed unlocked: what it held may be released through the game's code.
	delete upload;
	std::lock_guard<std::mutex> lock(m_mutex);
	m_iUploads -= 1;
	if (Drained()) {
		m_drained.notify_all();
	}
}

bool zoxRenderLoading::RunUploads(double (*clock)()) {
	bool ran = false;
	for (;;) {
		zoxRenderCommandBase* upload = nullptr;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			// The flag lets the first upload of a frame through even when the budget is spent.
			// Time is checked between uploads, so a long one can overrun.
			if (m_bUploadedThisFrame && clock() - m_dBudgetStart >= m_dBudgetSeconds) {
				return ran;
			}
			upload = TakeUpload();
			if (!upload) {
				return ran;
			}
			m_bUploadedThisFrame = true;
		}
		ExecuteTimed(upload);
		FinishUpload(upload);
		ran = true;
	}
}

void zoxRenderLoading::RunAllUploads() {
	for (;;) {
		zoxRenderCommandBase* upload = nullptr;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			upload = TakeUpload();
		}
		if (!upload) {
			return;
		}
		ExecuteTimed(upload);
		FinishUpload(upload);
	}
}

bool zoxRenderLoading::RunStep() {
	step_t step = nullptr;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		if (m_iSteps == 0) {
			return false;
		}
		// The step is copied but keeps its slot while it runs, so m_iSteps stays above zero and
		// End goes on waiting.
		step = m_steps[0];
	}
	// Run unlocked: the game thread may queue more meanwhile.
	bool more = false;
	{
		const zoxLoadStageTimer timed(zoxLoadStages::UPLOAD);
		more = step();
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	if (!more) {
		// Closes the gap at the front and keeps the order: A, B, C becomes B, C. Steps queued
		// during the run are included, as m_iSteps is read again under the lock.
		for (int32_t i = 1; i < m_iSteps; ++i) {
			m_steps[i - 1] = m_steps[i];
		}
		m_iSteps -= 1;
		if (Drained()) {
			m_drained.notify_all();
		}
	}
	return true;
}

bool zoxRenderLoading::RunSteps(double (*clock)()) {
	bool ran = false;
	for (;;) {
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			if (m_iSteps == 0 || (m_bSteppedThisFrame && clock() - m_dBudgetStart >= m_dBudgetSeconds)) {
				return ran;
			}
			m_bSteppedThisFrame = true;
		}
		// RunStep stands on the left so that it is still called once ran is true.
		ran = RunStep() || ran;
	}
}

void zoxRenderLoading::DropSteps() {
	zoxRenderCommandBase* dropped = nullptr;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_iSteps = 0;
		m_bDropped = true;
		dropped = m_pUploadHead;
		// Counted off one by one instead of set to zero: an upload already taken for running is
		// not in this list and remains counted until FinishUpload.
		for (zoxRenderCommandBase* upload = dropped; upload; upload = upload->m_pNext) {
			m_iUploads -= 1;
		}
		m_pUploadHead = nullptr;
		m_pUploadTail = nullptr;
		if (Drained()) {
			m_drained.notify_all();
		}
	}
	while (dropped) {
		zoxRenderCommandBase* next = dropped->m_pNext;
		delete dropped;
		dropped = next;
	}
}

int32_t zoxRenderLoading::PendingSteps() const {
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_iSteps;
}

int32_t zoxRenderLoading::PendingUploads() const {
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_iUploads;
}

void zoxRenderLoading::DrawFrame(int32_t tick) {
	zoxRHIState* state = zoxRHI::cState;
	if (!state || !zoxPlatform::cApp) {
		return;
	}
	const float width = static_cast<float>(zoxPlatform::cApp->m_iWidth);
	const float height = static_cast<float>(zoxPlatform::cApp->m_iHeight);
	state->UnBindRenderTarget();
	state->ResetViewPort();
	float clearColour[4];
	// Saved and put back after the clear, so the black of the loading frame does not leak into
	// later clears.
	state->GetClearColor(clearColour);
	state->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	state->ClearBuffer(zoxRHIState::BUFFER_ALL);
	state->SetClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
	zoxRenderUtils::SetOrtho();
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	// On the main thread the icon's command runs at once.
	zoxAsyncImage::DrawLoadingIconTurned(0.0f, 0.0f, width, height, tick);
	state->SwapBuffers();
	zoxRender::NoteLoadFramePresent(true);
}
