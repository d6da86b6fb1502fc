#pragma once
/*
  zoxResolutionScale: how much of each scene view's viewport the 3D scene is
  drawn into. The scene renderer hands Update the GPU time its views took
  each frame; the view set-up multiplies its viewport by the two fractions.

  Modes (r_resolutionscale): below 1 off (full size), 2 dynamic, any other
  positive value fixed at r_resolutionscale_fixedscale.

  Dynamic mode keeps one scale between 0.5 and 1.0. Frames slower than the
  target fraction of the frame budget count towards lowering it; once enough
  have been counted, every further slow frame lowers it again (the count is
  not reset), so a long stall drops quickly. Frames faster than the good
  fraction count towards raising it, which then starts counting again, so
  the picture grows back slowly. A frame in between clears both counts.
  The scale shrinks the width first (1.0 to 0.75 takes the width from 100 %
  to 50 %), then the height (0.75 to 0.5).

  A new size in dynamic mode is only used once it is ready: while the
  fractions the control law wants differ from those in use, each Update asks
  the prepare function (when one is set) to make the new size's targets, a
  piece a frame, and uses the new fractions once it answers true. A full
  set of targets made in one frame is a hitch on a software device; and a
  scale that keeps moving while they are made goes straight to where it
  settles, skipping the sizes in between.

  Leaving dynamic mode for fixed mode keeps the dynamic scale and counters
  for when dynamic mode returns; turning scaling off clears them.

  Threads: Update on the main thread (inside the frame's render commands);
  the fractions are plain floats read by the game thread without a lock, so
  a view may use values one update old.
*/
#include "core/zoxStatManager.h"

#include <cstdint>

class zoxCvar;

class zoxResolutionScale {
public:
	// Makes the targets for views of these fractions: true once they are
	// ready. Main thread, inside Update.
	using prepare_t = bool (*)(float widthFraction, float heightFraction);

	static constexpr float MIN_SCALE = 0.5f;
	static constexpr float MAX_SCALE = 1.0f;
	// The frame budget of a 60 Hz display, in milliseconds.
	static constexpr double DEFAULT_BUDGET_MS = 16.666666666666668;

	// One step of the control law; gpuMilliseconds is the scene views' GPU time.
	void Update(double gpuMilliseconds);
	bool DynamicEnabled() const;
	// Full size: scale 1, counters 0, both fractions 1.
	void Clear();

	// The frame budget dynamic mode measures against, in milliseconds.
	static double FrameBudget();
	// The viewport fractions of a scale.
	static void FractionsOfScale(float scale, float& width, float& height);

	double m_dTargetDrawTime = 0.0;
	double m_dGoodDrawTime = 0.0;
	double m_dTimeFraction = 0.0;
	float m_fScale = 1.0f;
	int32_t m_iRaiseCounter = 0;
	int32_t m_iLowerCounter = 0;
	float m_fWidthFraction = 1.0f;
	float m_fHeightFraction = 1.0f;
	prepare_t m_pPrepare = nullptr;

	static zoxCvar cvarEnableResolutionScaling;
};

namespace zoxRender {
extern zoxResolutionScale* cResolutionScale;
}

// The rows of the statistics group "resolutionscale", made on first use.
struct resolutionScaleStats_s {
	zoxStatSimpleFloatCounter activeScale;
	zoxStatSimpleFloatCounter timeFraction;
	zoxStatSimpleFloatCounter widthPercentage;
	zoxStatSimpleFloatCounter heightPercentage;

	explicit resolutionScaleStats_s(zoxStatGroup& group);
};
resolutionScaleStats_s& ResolutionScaleStats();

extern zoxCvar r_resolutionscale_fixedscale;
extern zoxCvar r_resolutionscale_targetdrawtime;
extern zoxCvar r_resolutionscale_gooddrawtime;
extern zoxCvar r_resolutionscale_lowerspeed;
extern zoxCvar r_resolutionscale_increasespeed;
extern zoxCvar r_resolutionscale_numframesbeforeraising;
extern zoxCvar r_resolutionscale_numframesbeforelowering;
extern zoxCvar r_resolutionscale_aggressive;
