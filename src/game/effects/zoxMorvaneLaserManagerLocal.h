#pragma once
/*
  Laser beams: a particle whose entry names a `laser` sprite carries a
  half-transparent beam that starts at the particle's owner, points along
  the owner's forward axis and ends where that axis first meets the level
  or an object. A beam lives as long as its particle and its owner.

  zoxMorvaneLaserManagerLocal, the static g_cLaserManager, holds the live
  beams. Their records come from a lock-free block allocator: a dropped
  beam's block waits in the free queue for the next spawn, so once warmed
  up a beam costs no allocation, and memory goes back to the system only
  when the process ends. On the game's events:
  - "OnTick": beams whose particle or owner is gone or marked for removal
    are dropped;
  - "OnShutdown" and "OnGameStateStop": every beam is dropped.

  Drawing: the scene asks once per sub-view (AddLasersForView, handed the
  sub-view as a zoxMorvaneEffectView) and gets one overlay command per beam
  plus one that restores the render state (blending off, depth writes on). The ray along the beam is cast at most
  once per beam per engine frame, by the first sub-view that sees the
  beam's start group; later sub-views reuse its end point. Each command
  holds copies of its values and a counted texture reference, so a beam
  dropped after gathering cannot disturb its drawing: two crossed quads
  (in the owner's x-y and y-z planes) along the beam, white at half alpha.

  Threads: spawning, ticking and gathering on the game thread; the recorded
  drawing on the main thread. The allocator and its counters are lock-free.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxLockFreeAllocator.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStack.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxMorvaneObject.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxMorvaneEffectView;
struct sprite_s;

// One live beam.
struct zoxMorvaneLaser {
	zoxMorvaneLaser() : link(this) {}

	zoxLinklist<zoxMorvaneLaser> link;
	const sprite_s* sprite = nullptr;
	// Sprite frame chosen at the last gathering.
	uint32_t frame = 0;
	// Engine frame of the last trace, and where it ended.
	int32_t traceFrame = 0;
	zoxVec3 end;
	zoxRefCountPtr<zoxMorvaneObject> object;
	zoxRefCountPtr<zoxParticle> particle;
};

// What one beam's draw command holds (main thread).
struct laserDraw_s {
	zoxVec3 start;
	float length = 0.0f;
	zoxTexturePtr texture;
	zoxMatrix matrix;
	float uLeft = 0.0f;
	float uRight = 0.0f;
	float vTop = 0.0f;
	float vBottom = 0.0f;
	float halfWidth = 0.0f;

	// The eight corners and four triangles, drawn through the vertex batch.
	void operator()() const;
};

class zoxMorvaneLaserManagerLocal {
public:
	static constexpr uint32_t INITIAL_BLOCKS = 192;
	static constexpr float TRACE_LENGTH = 32768.0f;
	static constexpr uint8_t BEAM_ALPHA = 128;

	zoxMorvaneLaserManagerLocal();
	~zoxMorvaneLaserManagerLocal();
	zoxMorvaneLaserManagerLocal(const zoxMorvaneLaserManagerLocal&) = delete;
	zoxMorvaneLaserManagerLocal& operator=(const zoxMorvaneLaserManagerLocal&) = delete;
	// Subscribes to the game's events (once however often called): the program's manager (OnTick,
	// OnShutdown and OnGameStateStop) by its library's registration call, an instance of a test's
	// own by the test.
	void Subscribe();

	// A new beam; null, and nothing counted, without any of the three.
	zoxMorvaneLaser* SpawnLaser(zoxMorvaneObject* object, zoxParticle* particle, const sprite_s* sprite);
	void AddLasersForView(zoxMorvaneEffectView& view);
	void OnTick();
	void OnShutdown();
	void OnGameStateStop();

	// The sprite frame a beam shows for its particle's life left.
	static uint32_t FrameFor(float life, int32_t frames, uint32_t frameCount);

	int32_t UsedBlocks() const { return m_allocator.GetUsedCount(); }
	int32_t FreeBlocks() const { return m_allocator.GetFreeCount(); }
	zoxLinklist<zoxMorvaneLaser>& LiveList() { return m_lasers; }

private:
	void DropLaser(zoxMorvaneLaser* laser);
	void DropAll();

	zoxLockFreeTypeAllocator<zoxMorvaneLaser> m_allocator{INITIAL_BLOCKS};
	zoxLinklist<zoxMorvaneLaser> m_lasers;
};

extern zoxMorvaneLaserManagerLocal g_cLaserManager;
