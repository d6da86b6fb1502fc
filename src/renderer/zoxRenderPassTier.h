#pragma once
/*
  zoxRenderPassTier: which of the scene's optional passes the device can
  afford, chosen from the GPU time the scene's views take each frame (the
  measure the resolution scale reads) or fixed by r_scenepasses.

  - FULL: every pass the settings ask for (multisampling, ambient occlusion,
    motion blur, screen-space anti-aliasing, interlaced reconstruction, soft
    particles over the scene depth), each view drawn into a target of its own
    and then into the window.
  - LEAN: none of those. A view that fills the window unscaled is drawn
    straight into the window's back buffer: no target, no copy, no final
    quad. What the picture cannot do without (deferred decals read the scene
    depth) still gets its target.
  On a device that fills pixels slowly (a software rasteriser) each full-
  window pass costs about as much as the scene itself, so the passes around
  the scene, not the scene, are most of the frame.

  r_scenepasses: 0 chooses from measurement, 1 always lean, 2 always full.

  Measurement starts at FULL. A frame whose views took more than LEAN_SHARE
  of the frame budget (zoxResolutionScale::FrameBudget) counts towards LEAN;
  FRAMES_BEFORE_LEAN of them in a row switch to it. In LEAN, frames under
  FULL_SHARE count towards FULL and FRAMES_BEFORE_FULL in a row switch back.
  Any other frame breaks the run. The two shares lie far apart and the way
  back is long: the full set costs a few times the lean one on a device that
  fills slowly, so a device that dropped the passes must be far under budget
  without them before it takes them again, and a few slow frames (a level
  loading, a hitch) never drop them. Each time a device that came back drops
  the passes again, its next way back is twice as long (up to
  MAX_BACKOFF doublings): a device whose lean frames measure far faster
  than its full ones would (a software rasteriser times one scene's work
  badly) then tries the full set ever more rarely instead of every
  FRAMES_BEFORE_FULL frames. Measurement goes on while the setting
  fixes a tier, so choosing by it again starts from what the frames showed.

  Threads: Update on the main thread (inside the frame's render commands);
  Lean reads a plain value, so the game thread may see it one update old.
*/
#include <cstdint>

class zoxCvar;

class zoxRenderPassTier {
public:
	enum tier_e : int32_t {
		LEAN = 1,
		FULL = 2,
	};

	static constexpr double LEAN_SHARE = 1.0 / 8.0;
	static constexpr double FULL_SHARE = 1.0 / 32.0;
	static constexpr int32_t FRAMES_BEFORE_LEAN = 30;
	static constexpr int32_t FRAMES_BEFORE_FULL = 600;
	static constexpr int32_t MAX_BACKOFF = 6;

	// One measured frame: the milliseconds the scene's views took on the GPU.
	void Update(double gpuMilliseconds);
	// The tier in force: the setting's when it fixes one, else the measured one.
	tier_e Current() const;
	bool Lean() const { return Current() == LEAN; }
	// Back to FULL with no counts and no backoff (a new device).
	void Clear();
	// The lean frames in a row that take the device back to FULL now.
	int32_t FramesBeforeFull() const;

private:
	tier_e m_measured = FULL;
	int32_t m_iSlowFrames = 0;
	int32_t m_iFastFrames = 0;
	// Times the device dropped the passes again after coming back.
	int32_t m_iBackoff = 0;
	bool m_bCameBack = false;
};

namespace zoxRender {
extern zoxRenderPassTier* cPassTier;
}

// r_scenepasses.
extern zoxCvar g_cvarScenePasses;
