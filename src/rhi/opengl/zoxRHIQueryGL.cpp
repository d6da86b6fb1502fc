/*
 * Counts the samples a draw leaves visible and times GPU work, with one GL query object per
 * instance. A caller brackets its drawing with BeginQuery and EndQuery and fetches the figure
 * later. The GPU answers late, so the occlusion side keeps a count once read until the next begin,
 * end or clear, and the timer side offers Busy to ask first. Without driver support no GL object
 * is made, and the result calls answer false or zero.
 */
#include "rhi/opengl/zoxRHIQueryGL.h"
#include "rhi/opengl/zoxRHICurrentGL.h"

#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"

using zoxGL::gl;

namespace {

bool TimerQueriesAvailable() {
	return zoxGL::Context() && zoxGL::Context()->HasTimerQueries() && gl.GetQueryObjectui64v != nullptr;
}

}

// ---------------------------------------------------------------------------
// Occlusion

zoxRHIOcclusionQueryGL::zoxRHIOcclusionQueryGL(zoxRHIStateGL& state) {
	LinkInto(state.m_occlusionQueries);
	if (Available()) {
		GLuint name = 0;
		gl.GenQueries(1, &name);
		m_dwQuery = name;
		m_bCreated = true;
	}
}

zoxRHIOcclusionQueryGL::~zoxRHIOcclusionQueryGL() {
	if (m_bCreated) {
		const GLuint name = m_dwQuery;
		if (gl.DeleteQueries) {
			gl.DeleteQueries(1, &name);
		}
	}
	Unlink();
}

bool zoxRHIOcclusionQueryGL::Available() {
	return zoxGL::Context() && zoxGL::Context()->HasOcclusionQueries();
}

void zoxRHIOcclusionQueryGL::BeginQuery() {
	if (!Available() || !m_bCreated) {
		return;
	}
	m_bResultReady = false;
	gl.BeginQuery(GL_SAMPLES_PASSED, m_dwQuery);
}

void zoxRHIOcclusionQueryGL::EndQuery() {
	if (!Available() || !m_bCreated) {
		return;
	}
	// Drops a count kept from an earlier run, so the next GetOcclusionResult asks GL again.
	m_bResultReady = false;
	m_bEnded = true;
	gl.EndQuery(GL_SAMPLES_PASSED);
}

void zoxRHIOcclusionQueryGL::ClearState() {
	if (!Available()) {
		return;
	}
	m_bResultReady = false;
	m_bOccluded = false;
	m_samples = 0;
}

bool zoxRHIOcclusionQueryGL::ResultAvailable() const {
	GLuint available = GL_FALSE;
	gl.GetQueryObjectuiv(m_dwQuery, GL_QUERY_RESULT_AVAILABLE, &available);
	return available != GL_FALSE;
}

int64_t zoxRHIOcclusionQueryGL::ReadResult() const {
	GLuint samples = 0;
	gl.GetQueryObjectuiv(m_dwQuery, GL_QUERY_RESULT, &samples);
	return static_cast<int64_t>(samples);
}

bool zoxRHIOcclusionQueryGL::GetOcclusionResult(int threshold, bool wait) {
	if (!Available() || !m_bCreated) {
		return false;
	}
	int64_t samples = m_samples;
	if (!m_bResultReady) {
		const bool available = ResultAvailable();
		// With wait false the count is read at once, and GL itself holds the call until the GPU
		// has it. With wait true the loop polls instead and gives up once OCCLUSION_WAIT_MS has
		// passed.
		if (available || !wait) {
			m_bResultReady = true;
			samples = ReadResult();
		} else {
			zoxPlatformTimer* timer = zoxPlatform::cTimer;
			double waited = 0.0;
			for (;;) {
				const uint64_t start = timer ? timer->GetPerformanceCounter() : 0;
				if (timer) {
					timer->Sleep(0);
				}
				const bool nowAvailable = ResultAvailable();
				waited += timer ? timer->MeasurePerformance(timer->GetPerformanceCounter() - start) : 0.0;
				if (nowAvailable) {
					m_bResultReady = true;
					samples = ReadResult();
					break;
				}
				// Without a timer there is no way to measure the wait, so give
				// up at once rather than spin for ever.
				if (waited > OCCLUSION_WAIT_MS || !timer) {
					samples = OCCLUSION_UNKNOWN;
					m_bResultReady = false;
					break;
				}
			}
		}
	}
	m_samples = samples;
	// Compared as unsigned: 5 samples against a threshold of 10 are occluded, 11 are not. A
	// negative count wraps to a huge number and so reads as visible, while a negative threshold
	// makes any count occluded.
	m_bOccluded = static_cast<uint64_t>(samples) <= static_cast<uint64_t>(static_cast<int64_t>(threshold));
	const float inversePixels = zoxPlatform::cApp ? zoxPlatform::cApp->m_fInvPixelCount : 0.0f;
	m_fVisible = samples != 0 ? static_cast<float>(samples) * inversePixels : 0.0f;
	m_bEnded = false;
	return m_bOccluded;
}

// ---------------------------------------------------------------------------
// Timer

zoxRHITimerQueryGL::zoxRHITimerQueryGL(zoxRHIStateGL& state) {
	LinkInto(state.m_timerQueries);
	if (TimerQueriesAvailable()) {
		GLuint name = 0;
		gl.GenQueries(1, &name);
		m_dwQuery = name;
		m_bCreated = true;
		m_bNeverEnded = true;
	}
}

zoxRHITimerQueryGL::~zoxRHITimerQueryGL() {
	if (m_bCreated) {
		const GLuint name = m_dwQuery;
		if (gl.DeleteQueries) {
			gl.DeleteQueries(1, &name);
		}
	}
	Unlink();
}

void zoxRHITimerQueryGL::BeginQuery() {
	if (!m_bCreated) {
		return;
	}
	gl.BeginQuery(GL_TIME_ELAPSED, m_dwQuery);
}

void zoxRHITimerQueryGL::EndQuery() {
	if (!m_bCreated) {
		return;
	}
	gl.EndQuery(GL_TIME_ELAPSED);
	m_bNeverEnded = false;
}

bool zoxRHITimerQueryGL::Busy() {
	// A generated name becomes a query object only at its first glBeginQuery, and asking GL about
	// it earlier is an error. A query that has not been ended yet therefore answers not busy, and
	// GetResult gives 0.
	if (!m_bCreated || m_bNeverEnded) {
		return false;
	}
	GLuint available = GL_FALSE;
	gl.GetQueryObjectuiv(m_dwQuery, GL_QUERY_RESULT_AVAILABLE, &available);
	return available == GL_FALSE;
}

double zoxRHITimerQueryGL::GetResult() {
	if (!m_bCreated || m_bNeverEnded) {
		return 0.0;
	}
	GLuint64 nanoseconds = 0;
	gl.GetQueryObjectui64v(m_dwQuery, GL_QUERY_RESULT, &nanoseconds);
	// Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
	return static_cast<double>(nanoseconds) / 1000000.0;
}
