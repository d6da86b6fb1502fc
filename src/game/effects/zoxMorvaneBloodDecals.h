#pragma once
/*
  Blood decals: blood a particle splashes against a surface, drawn as a
  deferred decal. Each decal is an oriented box in the world (a projection
  volume); while the scene draws, every visible decal is projected onto the
  opaque geometry inside its box: the program rebuilds each covered pixel's
  world position from the resolved depth, moves it into the volume's
  orthographic projection and multiplies the scene's colour by the blood
  texture there.

  - A decal lives a random 10 to 50 seconds at full strength, fades over
    60 updates (one a frame, 1/60 each) and is recycled on the update after
    its fade reached 0. ClearBloodDecals (the play loop's Stop) recycles all.
  - Blocks come from a lock-free allocator and are reused, freed only at
    exit (which expects none in use).
  - Each view of the frame (a scene sub-view, seen through
    zoxMorvaneEffectView.h) gets frame-arena copies of the decals it sees
    (viewBloodDecal_s) within 4096 units; the main thread draws only those.
  - A per-decal stencil pass limits the shaded pixels to the scene depths
    inside the box when the decal covers much of the screen for its volume
    (r_deferredBloodDecalStencilThreshold) and the eye is outside the box.
  - The drawing reads the view's render target and the distances the
    scene shaders wrote into its colour attachment 1, resolved to one
    sample by the view; a view without them gets no decals.

  Threads: creation, update, gathering and clearing on the game thread;
  drawing on the main thread from the copies the game thread finished.
*/
#include "core/zoxCvar.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxRefCountPtr.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "renderer/zoxClipScreenRect.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxUniformBuffer.h"

#include <cstdint>

class zoxMorvaneEffectView;
class zoxRHIRenderTarget;
class zoxRHITexture;
class zoxTextureRenderResource;

// An oriented box used as an orthographic camera: a decal's projection.
class zoxProjectionVolume : public zoxRenderView {
public:
	zoxProjectionVolume() = default;
	// The view at position looking along orientation's (0, 1, 0), width x
	// height across and depth deep; its box spans twice the width and height
	// across and the full depth forward.
	zoxProjectionVolume(const zoxVec3& position, const zoxQuat& orientation, float width, float height, float depth);

	zoxVec3 direction{0.0f, 1.0f, 0.0f};
	zoxBox box;
	zoxBound bound;
};

// One live decal.
struct deferredDecal_s {
	zoxProjectionVolume volume;
	// One of the four blood textures (not owned).
	zoxTextureRenderResource* texture = nullptr;
	// Radians the texture is turned inside the volume.
	float rotation = 0.0f;
	// Seconds left before fading.
	float life = 0.0f;
	float fade = 1.0f;
	float age = 0.0f;
	uint8_t hasLife = 0;
	zoxLinklist<deferredDecal_s> link{this};
};

// A view's copy of one decal it sees.
struct viewBloodDecal_s {
	zoxProjectionVolume volume;
	zoxTextureRenderResource* texture = nullptr;
	float rotation = 0.0f;
	float fade = 0.0f;
	zoxClipScreenRect clipRect;
};

// The decal program's parameter block "DeferredDecalParams" (112 bytes).
struct cUniformBufferDeferredDecalParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(zoxMatrix, uVolumeMatrix)
	ZOX_UNIFORM_MEMBER(float, uRotation)
	ZOX_UNIFORM_MEMBER(zoxVec4, uDirection)
	ZOX_UNIFORM_MEMBER(float, uFadeAlpha)
	ZOX_UNIFORM_BLOCK_END()
};

extern zoxCvar g_cvarShowDeferredBloodDecals;
extern zoxCvar g_cvarDeferredBloodDecalStencilThreshold;
extern zoxCvar g_cvarDebugDrawDeferredBloodDecals;

// The effects' part of the session (gameSession_s::effectsPart): the blood
// decals on the walls, oldest first.
struct effectsSession_s {
	zoxLinklist<deferredDecal_s> activeDecals;
};

// The installed instance's effects part, made on first use (the game's
// start-up makes it on the main thread, before the game thread runs).
effectsSession_s& EffectsSession();

namespace zoxMorvaneBloodDecals {

constexpr float UPDATE_STEP = 0.016666668f;
// Decals farther from the eye are not drawn (4096 units, squared).
constexpr float MAX_DISTANCE_SQ = 16777216.0f;
constexpr int32_t TEXTURE_COUNT = 4;

// A new decal, unless r_showDeferredBloodDecals is off.
void Add(const zoxVec3& position, const zoxQuat& orientation, float rotation, float width, float height, float depth);
// Once a frame: ages and fades the decals and recycles the spent ones.
void Update();
// Recycles every decal.
void Clear();
// Copies the decals the view sees into its list (game thread).
void GatherVisible(zoxMorvaneEffectView& view);
// Draws the view's copies, right after the opaque level pass (main thread).
void Draw(zoxMorvaneEffectView& view);

// The live decals, oldest first.
zoxLinklist<deferredDecal_s>& ActiveList();
int32_t UsedCount();
int32_t FreeCount();
// The blood texture of that number (0 to 3).
zoxTextureRenderResource* Texture(int32_t index);

// Whether a record gets the stencil pass: its volume against its screen
// area (an empty rectangle counts as 1e30 pixels), and the eye outside.
bool UseStencilPass(const viewBloodDecal_s& record, const zoxVec3& eye, float threshold);

}

static_assert(sizeof(cUniformBufferDeferredDecalParams) == 112, "the decal program's block is 112 bytes");
