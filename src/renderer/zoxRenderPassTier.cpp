/*
 * Turns per-frame GPU times into a choice between two tiers that does not flicker. Update counts
 * unbroken runs of slow or fast frames to move m_measured, and Current lets the setting override
 * that result without disturbing the counts.
 */
#include "renderer/zoxRenderPassTier.h"

#include "core/zoxCvar.h"
#include "renderer/zoxResolutionScale.h"

namespace {
zoxRenderPassTier g_cPassTier;
}

zoxRenderPassTier* zoxRender::cPassTier = &g_cPassTier;

zoxCvar g_cvarScenePasses("r_scenepasses", CVF_INT | CVF_CONFIG, "0", 0.0f, 2.0f,
	"Which optional scene passes to draw: 0 as the measured GPU time allows, 1 only what the picture needs "
	"(drawn straight into the window when it can be), 2 all the settings ask for",
	nullptr);

void zoxRenderPassTier::Update(double gpuMilliseconds) {
	const double budget = zoxResolutionScale::FrameBudget();
	// Written as a negation so that a NaN budget is refused too, before the division.
	if (!(budget > 0.0)) {
		return;
	}
	const double share = gpuMilliseconds / budget;
	if (m_measured == FULL) {
		m_iFastFrames = 0;
		// With a budget of 16 ms, a frame counts as slow above 2 ms, and as fast below 0.5 ms.
		m_iSlowFrames = share > LEAN_SHARE ? m_iSlowFrames + 1 : 0;
		if (m_iSlowFrames >= FRAMES_BEFORE_LEAN) {
			m_measured = LEAN;
			m_iSlowFrames = 0;
			if (m_bCameBack && m_iBackoff < MAX_BACKOFF) {
				m_iBackoff += 1;
			}
		}
		return;
	}
	m_iSlowFrames = 0;
	m_iFastFrames = share < FULL_SHARE ? m_iFastFrames + 1 : 0;
	if (m_iFastFrames >= FramesBeforeFull()) {
		m_measured = FULL;
		m_iFastFrames = 0;
		m_bCameBack = true;
	}
}

int32_t zoxRenderPassTier::FramesBeforeFull() const {
	// 600 frames at first, 1200 after one doubling, 38400 at the limit of six.
	return FRAMES_BEFORE_FULL << m_iBackoff;
}

zoxRenderPassTier::tier_e zoxRenderPassTier::Current() const {
	switch (g_cvarScenePasses.GetInt()) {
	case LEAN:
		return LEAN;
	case FULL:
		return FULL;
	default:
		return m_measured;
	}
}

void zoxRenderPassTier::Clear() {
	m_measured = FULL;
	m_iSlowFrames = 0;
	m_iFastFrames = 0;
	m_iBackoff = 0;
	m_bCameBack = false;
}
