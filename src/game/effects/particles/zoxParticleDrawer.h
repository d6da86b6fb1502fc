#pragma once
/*
  zoxParticleDrawer: how particles reach the screen. The game thread's half
  (AddParticle) turns each visible particle into a draw record in the
  current frame arena, one per particle per sub-view; the main thread's half
  (DrawFxParticles), run by the scene's particle pass, sorts a sub-view's
  records back to front and draws them in runs of one sprite texture and
  one depth setting.

  Two paths draw a run: with instancing (any render family but "opengl")
  every record's instance part goes into one per-frame instance buffer and a
  run is one instanced draw of the unit quad; without it (the OpenGL back
  end) the run's quads are built on the CPU into the renderer's batched
  vertices and the run shares its first record's "ParticleParams" values.
  The quad, index and instance buffers each rotate through a ring of 16 so
  a frame never rewrites what the GPU may still be reading.

  A sprite fades out as the eye comes near it and has no record once the
  eye is within its reach: a shot leaving from the eye, or an effect the
  eye flies into, would otherwise fill the view with its middle.

  A particle program that failed to build draws nothing; the render state is
  still put back and the ring still moves on, and the console hears of it
  once.

  Threads: AddParticle on the game thread; DrawFxParticles and the GPU
  resources on the main thread.
*/
#include "math/zoxMatrix.h"
#include "renderer/zoxFrameDataList.h"

#include <cstdint>

struct particleFx_s;
class zoxParticle;
class zoxTrail;
template <typename T>
class zoxLinklist;
class zoxRenderView;
class zoxRHITexture;

class zoxParticleDrawer {
public:
	// What one drawn quad carries to the GPU: the per-instance record.
	struct particleInstance_s {
		float softness;
		uint8_t colour[4];
		float secondColour[3];
		float secondAlpha;
		// Texture coordinates: right, bottom, left, top.
		float texRect[4];
		// Model-view times the frame size: rows are the quad's axes.
		zoxMatrix matrix;
		int32_t additive;
	};
	static_assert(sizeof(particleInstance_s) == 108, "the particle instance is 108 packed bytes");

	// One particle drawn in one sub-view.
	struct particleInstanceList_s {
		const particleFx_s* entry;
		uint8_t depthTest;
		particleInstance_s instance;
	};

	using instanceList_t = zoxFrameSingleDataList<particleInstanceList_s>;
	using trailList_t = zoxFrameSingleDataList<zoxLinklist<zoxTrail>*>;

	static constexpr uint32_t RING_SIZE = 16;
	// A sprite shows nothing while the eye is within this many of its
	// corner reaches, all of itself from the second on.
	static constexpr float NEAR_FADE_REACHES = 1.0f;
	static constexpr float FAR_FADE_REACHES = 3.0f;
	static constexpr uint32_t WORK_STACK_STEP = 128;

	// Game thread: the particle's record for this view, and its trail list.
	static void AddParticle(const zoxRenderView& view, instanceList_t& particleInstances, trailList_t& trails,
		zoxParticle& particle);

	// Main thread: one sub-view's records, back to front; depth (or the white
	// texture without one) on unit 1.
	static void DrawFxParticles(const zoxRenderView& view, const instanceList_t& particleInstances,
		zoxRHITexture* depth);

	// Main thread: one record's quad into the renderer's batched vertices.
	static void AddParticleQuad(const zoxVec3& c0, const zoxVec3& c1, const zoxVec3& c2, const zoxVec3& c3,
		const particleInstanceList_s& record);

	// Whether the instanced path is taken: the render family is not "opengl".
	static bool SupportsInstancing();
	// The ring's frame counter, advanced by every DrawFxParticles call.
	static uint32_t ActiveBufferFrame();
	// Records drawn in each run of the last call, for tests and statistics.
	static uint32_t LastRunCount();
};
