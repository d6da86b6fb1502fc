#pragma once
/*
  drawLight_s and zoxMorvaneLightObjPool: the scene's dynamic lights. Every
  real-time light of the level, glowing pickup, light-carrying particle and
  bike headlight holds one record taken from the pool; its owner keeps the
  position, colour and bound current, and the scene's vertex lighting
  (zoxMorvaneSceneLighting) reads them once a frame. The pool is the
  framework's so that owners in every folder take records from it, and
  everyone reaches the one pool as zoxMorvaneLightObjPool::Instance().

  - A record is a 192-byte block of a lock-free allocator: blocks move
    through a multi-producer free queue with atomic counts of blocks in use
    and blocks free, so any thread may take or give one back.
  - GetObjectFromPool zero-fills the block, sets the defaults (alpha 255,
    identity orientation and light matrix, empty bound, point light) and
    links it at the end of the live list, which therefore runs oldest first.
  - Release (the owner's ClearLightObject) unlinks the record and queues the
    block for reuse. Blocks go back to the system only at exit, which
    expects every record given back.
  - The pool holds at most CAPACITY records; beyond it the owner simply
    has no light.

  Threads: taking and giving back from any thread; the live list is walked
  by the game thread while no owner changes it.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxLockFreeAllocator.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <atomic>
#include <cstdint>

// One dynamic light the scene adds to the baked vertex colours. Owners
// keep position, colour and bound current; the scene reads the rest.
struct drawLight_s {
	static constexpr uint8_t FLAG_TICK_MARK = 0x1;  // set by the scene, cleared by the owner's tick
	static constexpr int32_t TYPE_POINT = 0;
	static constexpr int32_t TYPE_SPOT = 1;

	zoxVec3 position{0.0f, 0.0f, 0.0f};
	// Extent per axis: a point light's volume is the box of this half size
	// (and the unit sphere inside it); a spot light's range is its length.
	zoxVec3 size{0.0f, 0.0f, 0.0f};
	zoxColor color{0, 0, 0, 255};
	zoxQuat orientation;
	// The share of the range over which the light fades out.
	float falloff = 0.0f;
	// What a surface turned away from a point light still receives.
	float base = 0.0f;
	// Cosine threshold of a spot light's cone.
	float cone = 0.0f;
	// Half size of the bounding cube.
	float radius = 0.0f;
	// Raised once a sub-view has seen the light; the owner lowers it when
	// it takes a new record.
	uint8_t visible = 0;
	zoxBound bound;
	uint32_t group = 0;
	// World points into the light's unit volume, rebuilt each frame for
	// visible lights.
	zoxMatrix lightMatrix;
	zoxLinklist<drawLight_s> frameLink{this};
	int32_t type = TYPE_POINT;
	uint8_t flags = 0;
};

class zoxMorvaneLightObjPool {
public:
	static constexpr size_t BLOCK_SIZE = 192;
	// Enough for every light a crowded room shows; beyond it lights go dark.
	static constexpr int32_t CAPACITY = 1024;

	zoxMorvaneLightObjPool() = default;
	zoxMorvaneLightObjPool(const zoxMorvaneLightObjPool&) = delete;
	zoxMorvaneLightObjPool& operator=(const zoxMorvaneLightObjPool&) = delete;

	// The game's one pool, made on first use.
	static zoxMorvaneLightObjPool& Instance();

	// A fresh record linked at the end of the live list, or null when full.
	drawLight_s* GetObjectFromPool();
	// Unlinks the record from the live list and queues its block for reuse;
	// null does nothing.
	void Release(drawLight_s* light);
	int32_t UsedCount() const { return m_allocator.GetUsedCount(); }
	int32_t FreeCount() const { return m_allocator.GetFreeCount(); }
	// The live records, oldest first.
	zoxLinklist<drawLight_s>& FrameList() { return m_frameList; }

	// Visits every live record, oldest first.
	template <typename Visit>
	void ForEach(Visit&& visit) {
		for (zoxLinklist<drawLight_s>* node = m_frameList.NextNode(); node != &m_frameList; node = node->NextNode()) {
			visit(*node->Owner());
		}
	}

private:
	zoxLockFreeFixedSizeAllocator<BLOCK_SIZE> m_allocator;
	zoxLinklist<drawLight_s> m_frameList;
	std::atomic<int32_t> m_reserved{0};
};

static_assert(sizeof(drawLight_s) <= zoxMorvaneLightObjPool::BLOCK_SIZE, "a light record fits its pool block");
