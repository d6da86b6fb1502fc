/*
 * Times the frames around a load and prints one line about them. NoteLoadFramePresent reads both
 * clocks at a present and passes them to Presented, which moves the record from IDLE through
 * LOADING and FOLLOWING to DONE; Report then hands out the line and returns it to IDLE. Presented
 * must also run outside loads, since a load is counted from the present before it.
 */
#include "renderer/zoxLoadFrameTimes.h"

#include "core/zoxCvar.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"

#include <time.h>

#include <cstdio>

namespace {
zoxLoadFrameTimes g_cLoadFrameTimes(zox::cLoadStages);

zoxCvar g_cvarLoadFrameTimes("r_loadframetimes", CVF_BOOL, "0",
	"Developer: print the longest frame around each load, up to a while after its first level frame");

// The clock is that of the calling thread, so this must be called on the main thread.
double MainThreadCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
}

zoxLoadFrameTimes* zoxRender::cLoadFrameTimes = &g_cLoadFrameTimes;

void zoxLoadFrameTimes::Presented(double seconds, double cpuSeconds, bool loading) {
	const double frameMs = m_bHavePrevious ? (seconds - m_dPrevious) * 1000.0 : 0.0;
	const double cpuMs = m_bHavePrevious ? (cpuSeconds - m_dPreviousCpu) * 1000.0 : 0.0;
	// Saved before the fields are overwritten, because m_dBegin needs the earlier present. The
	// first present stands in for its own predecessor.
	const double previous = m_bHavePrevious ? m_dPrevious : seconds;
	m_bHavePrevious = true;
	m_dPrevious = seconds;
	m_dPreviousCpu = cpuSeconds;

	if (loading && (m_phase == IDLE || m_phase == DONE)) {
		// The frame that started the load counts from the present before it.
		m_phase = LOADING;
		m_dBegin = previous;
		m_iFrames = 0;
		m_dFirstLevelFrameMs = 0.0;
		m_dLongestMs = 0.0;
		m_iLongestFrame = 0;
		m_bLongestLoading = false;
		m_dLongestCpuMs = 0.0;
		m_iLongestCpuFrame = 0;
		m_split = {};
		for (double& work : m_dStageWorkMs) {
			work = 0.0;
		}
	}
	if (m_phase == IDLE || m_phase == DONE) {
		// What a load does from the next present on is its own.
		if (m_pStages) {
			m_pStages->Watch();
		}
		return;
	}
	m_iFrames += 1;
	// Strictly greater, so the earliest of equally long frames is kept.
	if (frameMs > m_dLongestMs) {
		m_dLongestMs = frameMs;
		m_iLongestFrame = m_iFrames;
		m_bLongestLoading = loading;
	}
	if (cpuMs > m_dLongestCpuMs) {
		m_dLongestCpuMs = cpuMs;
		m_iLongestCpuFrame = m_iFrames;
	}
	if (loading) {
		// A load right after another one is still the same wait.
		m_phase = LOADING;
		// The begin and the longest frames are kept, so the next first level frame is still
		// measured from the first load's start.
		return;
	}
	if (m_phase == LOADING) {
		m_phase = FOLLOWING;
		m_iFollowed = 0;
		m_dFirstLevelFrameMs = (seconds - m_dBegin) * 1000.0;
		if (m_pStages) {
			m_split = m_pStages->Split(m_dBegin, seconds);
			for (int32_t stage = 0; stage < zoxLoadStages::STAGE_COUNT; ++stage) {
				m_dStageWorkMs[stage] = m_pStages->WorkSeconds(static_cast<zoxLoadStages::stage_e>(stage)) * 1000.0;
			}
		}
	}
	m_iFollowed += 1;
	// The first level frame itself counts as 1, so the record ends FOLLOW_FRAMES frames after it,
	// on the 121st.
	if (m_iFollowed > FOLLOW_FRAMES) {
		m_phase = DONE;
	}
}

bool zoxLoadFrameTimes::Report(char* text, size_t size) {
	if (m_phase != DONE || size == 0) {
		return false;
	}
	// Only the phase is reset; the figures stay readable until the next load begins.
	m_phase = IDLE;
	std::snprintf(text, size,
		"Load frames: first level frame %.1f ms after the load began, longest %.1f ms (frame %d, %s), longest on "
		"the main thread %.1f ms (frame %d), %d frames\n",
		m_dFirstLevelFrameMs, m_dLongestMs, m_iLongestFrame, m_bLongestLoading ? "loading" : "level",
		m_dLongestCpuMs, m_iLongestCpuFrame, m_iFrames);
	return true;
}

void zoxRender::NoteLoadFramePresent(bool loading) {
	if (!g_cvarLoadFrameTimes.GetBool() || !zoxPlatform::cTimer) {
		zox::cLoadStages->Stop();
		return;
	}
	cLoadFrameTimes->Presented(zoxPlatform::cTimer->GetSeconds(), MainThreadCpuSeconds(), loading);
	char line[256];
	if (cLoadFrameTimes->Report(line, sizeof(line))) {
		zoxPlatform::Print("%s", line);
	}
}
