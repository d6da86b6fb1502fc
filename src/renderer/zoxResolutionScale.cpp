/*
 * Chooses, at each Update, what share of the full width and height to render, from the GPU time
 * passed in. Dynamic mode divides that time by FrameBudget, counts slow and fast frames, moves
 * m_fScale once a count is reached, and has FractionsOfScale split the scale into two fractions,
 * which m_pPrepare may refuse. Fixed mode copies one cvar to both axes, and switching off restores
 * full size through Clear.
 */
#include "renderer/zoxResolutionScale.h"

#include "core/zoxCvar.h"
#include "core/zoxEngine.h"

namespace {
zoxResolutionScale g_cResolutionScale;
}

zoxResolutionScale* zoxRender::cResolutionScale = &g_cResolutionScale;

// 0 or less is off, 2 is dynamic, and any other positive value means the fixed scale.
zoxCvar zoxResolutionScale::cvarEnableResolutionScaling("r_resolutionscale", CVF_INT | CVF_CONFIG, "0",
	"Enable resolution scaling - can either be at a fixed scale or dynamically adjust based on performance", nullptr);
zoxCvar r_resolutionscale_fixedscale("r_resolutionscale_fixedscale", CVF_FLOAT | CVF_CONFIG, "1.0", 0.1f, 1.0f,
	"Forces the resolution to scale at this value (ignored if dynamic scaling is enabled)", nullptr);
// Compared with a multiple of the frame budget, not with milliseconds: 1.25 means a quarter over
// budget.
zoxCvar r_resolutionscale_targetdrawtime("r_resolutionscale_targetdrawtime", CVF_FLOAT | CVF_CONFIG, "1.25",
	"The targeted session draw time before downscaling the resolution (Note: use the statrhi command to see the "
	"session draw time)",
	nullptr);
zoxCvar r_resolutionscale_gooddrawtime("r_resolutionscale_gooddrawtime", CVF_FLOAT | CVF_CONFIG, "0.9",
	"The required time in which the session draw time must fall under in order to upscale the resolution (Note: "
	"use the statrhi command to see the session draw time)",
	nullptr);
zoxCvar r_resolutionscale_lowerspeed("r_resolutionscale_lowerspeed", CVF_FLOAT | CVF_CONFIG, "0.1",
	"Sets how fast to downscale the resolution", nullptr);
zoxCvar r_resolutionscale_increasespeed("r_resolutionscale_increasespeed", CVF_FLOAT | CVF_CONFIG, "0.1",
	"Sets how fast to upscale the resolution", nullptr);
zoxCvar r_resolutionscale_numframesbeforeraising("r_resolutionscale_numframesbeforeraising", CVF_INT | CVF_CONFIG,
	"200", "Number of frames to wait before increasing resolution when performance is good", nullptr);
zoxCvar r_resolutionscale_numframesbeforelowering("r_resolutionscale_numframesbeforelowering", CVF_INT | CVF_CONFIG,
	"20", "Number of frames to wait before decreasing resolution when performance is bad", nullptr);
zoxCvar r_resolutionscale_aggressive("r_resolutionscale_aggressive", CVF_BOOL | CVF_CONFIG, "0",
	"If enabled, resolution scale will adjust aggressively", nullptr);

resolutionScaleStats_s::resolutionScaleStats_s(zoxStatGroup& group)
	: activeScale("Active Scale", group), timeFraction("Time Fraction", group),
	  widthPercentage("Width Percentage", group), heightPercentage("Height Percentage", group) {}

resolutionScaleStats_s& ResolutionScaleStats() {
	// Built on the first call and never freed, so the reference stays valid for the rest of the
	// run.
	static resolutionScaleStats_s* stats =
		new resolutionScaleStats_s(*zoxStatManager::GetProgramGroup("resolutionscale"));
	return *stats;
}

double zoxResolutionScale::FrameBudget() {
	// The product is in milliseconds: a targeted time of 1/60 second gives a budget of 8.33.
	if (r_resolutionscale_aggressive.GetBool() && zox::cEngine != nullptr) {
		// Half the engine's frame leaves room for everything that is not the scene.
		return zox::cEngine->GetTargetedTime() * 1000.0 * 0.5;
	}
	return DEFAULT_BUDGET_MS;
}

void zoxResolutionScale::FractionsOfScale(float scale, float& width, float& height) {
	// Width shrinks first and height only after it, the two branches meeting at 0.5 by 1 for a
	// scale of 0.75. A scale of 0.9 gives 0.8 by 1, and 0.6 gives 0.5 by 0.7.
	if (scale >= 0.75f) {
		width = (scale - 0.75f) * 2.0f + 0.5f;
		height = 1.0f;
	} else {
		width = 0.5f;
		height = (scale - 0.5f) * 2.0f + 0.5f;
	}
}

bool zoxResolutionScale::DynamicEnabled() const {
	return cvarEnableResolutionScaling.GetInt() == 2;
}

void zoxResolutionScale::Clear() {
	m_fScale = 1.0f;
	m_iRaiseCounter = 0;
	m_iLowerCounter = 0;
	m_fWidthFraction = 1.0f;
	m_fHeightFraction = 1.0f;
}

void zoxResolutionScale::Update(double gpuMilliseconds) {
	const int32_t mode = cvarEnableResolutionScaling.GetInt();
	// Returns before the stats are touched, so they keep their last values, and full size comes
	// back without asking m_pPrepare.
	if (mode < 1) {
		Clear();
		return;
	}
	resolutionScaleStats_s& stats = ResolutionScaleStats();
	if (mode == 2) {
		const double budget = FrameBudget();
		m_dTimeFraction = gpuMilliseconds / budget;
		m_dTargetDrawTime = r_resolutionscale_targetdrawtime.GetFloat();
		m_dGoodDrawTime = r_resolutionscale_gooddrawtime.GetFloat();
		if (m_dTimeFraction > m_dTargetDrawTime) {
			m_iLowerCounter += 1;
			// Reaching the limit doesn't reset this count, so with the default of 20 the twentieth
			// slow frame lowers the scale and each slow frame directly after it lowers it again,
			// down to MIN_SCALE. Raising resets its count and waits in full for the next step.
			if (m_iLowerCounter >= r_resolutionscale_numframesbeforelowering.GetInt()) {
				const float lowered = m_fScale - r_resolutionscale_lowerspeed.GetFloat();
				m_fScale = lowered > MIN_SCALE ? lowered : MIN_SCALE;
			}
		} else if (m_dTimeFraction < m_dGoodDrawTime) {
			m_iLowerCounter = 0;
			m_iRaiseCounter += 1;
			if (m_iRaiseCounter >= r_resolutionscale_numframesbeforeraising.GetInt()) {
				m_iRaiseCounter = 0;
				const float raised = m_fScale + r_resolutionscale_increasespeed.GetFloat();
				m_fScale = raised < MAX_SCALE ? raised : MAX_SCALE;
			}
		} else {
			// Between the two thresholds the scale holds and both counts restart, which damps
			// swinging between neighbouring steps.
			m_iRaiseCounter = 0;
			m_iLowerCounter = 0;
		}
		float width = 1.0f;
		float height = 1.0f;
		FractionsOfScale(m_fScale, width, height);
		const bool changed = width != m_fWidthFraction || height != m_fHeightFraction;
		// On a refusal the old fractions stay in use, and later updates ask again for as long as
		// the wanted ones differ.
		if (changed && (!m_pPrepare || m_pPrepare(width, height))) {
			m_fWidthFraction = width;
			m_fHeightFraction = height;
		}
		stats.activeScale.m_fValue = m_fScale;
		stats.timeFraction.m_fValue = static_cast<float>(m_dTimeFraction);
	} else {
		const float fixed = r_resolutionscale_fixedscale.GetFloat();
		// Zero, a negative value or a NaN leaves the previous fractions and stats in place.
		if (!(fixed > 0.0f)) {
			return;
		}
		m_fWidthFraction = fixed;
		m_fHeightFraction = fixed;
		stats.activeScale.m_fValue = 1.0f;
		stats.timeFraction.m_fValue = 0.0f;
	}
	// These hold fractions, with 1 as full size. In fixed mode they alone show the reduction, as
	// activeScale reads 1.
	stats.widthPercentage.m_fValue = m_fWidthFraction;
	stats.heightPercentage.m_fValue = m_fHeightFraction;
}
