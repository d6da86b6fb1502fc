#pragma once
/*
  zoxMorvaneScene: what the game framework uses of the game scene until the
  scene renderer exists (least form): the per-view group visibility, the
  sub-view record handed to objects that ask for scene processing, and the
  pool of real-time light records, and the level's groups and listed
  models drawn plainly from a camera the caller gives.

  Model records (viewMXModel_s) live in the frame arena: whoever fills a
  list releases its records' model references with ClearModels once they
  are drawn (the list itself never destroys its items).

  Light records: an object that owns one gives it back through the pool,
  which unlinks it from the live list and queues the block for reuse. The pool is lock-free because records are also given back on other
  paths than the game thread's.

  Threads: visibility and sub-views on the game thread; the light pool from
  any thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxLockFreeAllocator.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxClipScreenRect.h"
#include "renderer/zoxFrameDataList.h"

#include <atomic>
#include <cstdint>

// Which groups one view sees.
class zoxMorvaneVisibility {
public:
	bool GroupIsVisible(unsigned group) const { return group < m_visible.Length() && m_visible[group] != 0; }
	void SetGroupVisible(unsigned group, bool visible) {
		while (m_visible.Length() <= group) {
			m_visible.Add(0);
		}
		m_visible[group] = visible ? 1 : 0;
	}
	// The scissor rectangle for something with this world bound in this
	// group; empty when the group is not visible, which tells the caller to
	// clip to the bound's own screen rectangle.
	zoxClipScreenRect GenerateClipRectFromVisibleGroups(const zoxBound& bound, uint32_t group) const;
	// The window the rectangles are in.
	void SetWindowSize(float width, float height) {
		m_windowWidth = width;
		m_windowHeight = height;
	}

private:
	zoxArray<uint8_t> m_visible;
	float m_windowWidth = 640.0f;
	float m_windowHeight = 480.0f;
};

// One dynamic light the scene adds to the baked vertex colours. Owners
// keep position, colour and bound current; the scene reads the rest.
struct drawLight_s {
	static constexpr uint8_t FLAG_TICK_MARK = 0x1;  // set by the scene, cleared by the owner's tick

	zoxVec3 position{0.0f, 0.0f, 0.0f};
	// Extent per axis; a spot light's range is the length of this.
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
	uint8_t visible = 0;
	zoxBound bound;
	uint32_t group = 0;
	zoxMatrix lightMatrix;
	zoxLinklist<drawLight_s> frameLink{this};
	int32_t type = TYPE_POINT;
	uint8_t flags = 0;

	static constexpr int32_t TYPE_POINT = 0;
	static constexpr int32_t TYPE_SPOT = 1;
};

// The scene's light records. Records come and go on any thread, hence
// lock-free; a full pool gives none and the owner simply has no light.
class zoxMorvaneLightObjPool {
public:
	// Enough for every light a crowded room shows; beyond it lights go dark.
	static constexpr int32_t CAPACITY = 1024;

	// A fresh record linked at the end of the live list, or null when full.
	drawLight_s* GetObjectFromPool();
	// Unlinks the record from the live list and queues it for reuse.
	void Release(drawLight_s* light);
	int32_t UsedCount() const { return m_allocator.GetUsedCount(); }
	// The live records, oldest first.
	zoxLinklist<drawLight_s>& FrameList() { return m_frameList; }

private:
	zoxLockFreeTypeAllocator<drawLight_s> m_allocator;
	zoxLinklist<drawLight_s> m_frameList;
	std::atomic<int32_t> m_reserved{0};
};

class zoxMorvaneComponentedObject;
class zoxMorvaneLevel;

class zoxMorvaneScene {
public:
	// One model to draw this frame.
	struct viewMXModel_s {
		zoxMorvaneMXRenderResourcePtr model;
		uint32_t group = 0;
		zoxMatrix world;
		// Column-major, as the device takes it.
		zoxMatrix worldViewProjection;
		zoxMatrix previousWorldViewProjection;
		float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		zoxClipScreenRect clipRect;
	};
	using modelList_t = zoxFrameSingleDataList<viewMXModel_s>;

	// Least form of the models' drawing: every section of every group of each
	// loaded model, with "progs/mxworld" and the model's vertex layout, from
	// the animated buffer when the model is animated. Main thread.
	static void DrawModels(const modelList_t& models);
	// Drops the records' model references and empties the list.
	static void ClearModels(modelList_t& models);

	// Least form of the level's drawing: every section of every group whose
	// buffers exist, with "progs/mxworld", from one world-view-projection
	// matrix (column-major, as the device takes it). Main thread.
	static void DrawLevel(const zoxMorvaneLevel& level, const zoxMatrix& worldViewProjection);
	// Least form of the texture-coordinate upload: each group one of whose
	// animations changed frame takes the current frames' coordinates into
	// its vertex data and queues their upload. Game thread, once a frame.
	static void UpdateTextureAnimations(zoxMorvaneLevel& level);

	// A view being gathered, as objects' scene processing sees it.
	struct subView_s {
		zoxMorvaneVisibility* visibility = nullptr;
		modelList_t models;
		// The view's view times projection, column-major as the device takes it.
		zoxMatrix viewProjection;
	};

	// Least form: one record per component showing a model, at the
	// component's display transform, which becomes its previous one.
	static void AddComponentedModels(subView_s* view, zoxMorvaneComponentedObject* model, uint32_t group, bool flag,
		const zoxColor& colour);

	static zoxMorvaneLightObjPool& LightObjPool();

	// The baked light colour of the level cell nearest to a point in a group.
	static zoxColor FindNearestCellColor(const zoxVec3& position, uint32_t group);
	// The two cycling tints of the psychedelic cheat, from the engine clock.
	static zoxColor PsychedelicColor();
	static zoxColor PsychedelicColor2();
	// The same at a given clock, in milliseconds.
	static zoxColor PsychedelicColorAt(float timeMs);
	static zoxColor PsychedelicColor2At(float timeMs);
};
