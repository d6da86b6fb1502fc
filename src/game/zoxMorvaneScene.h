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
  which unlinks it from the frame's light list and queues the block for
  reuse. The pool is lock-free because records are also given back on other
  paths than the game thread's.

  Threads: visibility and sub-views on the game thread; the light pool from
  any thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxLockFreeAllocator.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxClipScreenRect.h"
#include "renderer/zoxFrameDataList.h"
#include "renderer/zoxRenderView.h"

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

private:
	zoxArray<uint8_t> m_visible;
};

// One real-time light of the scene.
struct sceneLight_s {
	static constexpr uint8_t FLAG_TICK_MARK = 0x1;  // set by the scene, cleared by the owner's tick

	zoxLinklist<sceneLight_s> frameLink{this};
	uint8_t flags = 0;
};

class zoxMorvaneLightPool {
public:
	sceneLight_s* Allocate();
	// Unlinks the record from the frame's list and queues it for reuse.
	void Release(sceneLight_s* light);
	int32_t UsedCount() const { return m_allocator.GetUsedCount(); }
	// The frame's lights.
	zoxLinklist<sceneLight_s>& FrameList() { return m_frameList; }

private:
	zoxLockFreeTypeAllocator<sceneLight_s> m_allocator;
	zoxLinklist<sceneLight_s> m_frameList;
};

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
		// What CreateSubView made it: its kind, the group its visibility
		// scan starts in, its rectangle and its view.
		uint32_t type = 0;
		uint32_t group = 0;
		int32_t x = 0, y = 0, width = 0, height = 0;
		zoxRenderView view;
	};
	enum viewType_e : uint32_t {
		VIEW_MAIN = 0,
		VIEW_EXTRA = 1,
	};
	static constexpr uint32_t MAX_SUB_VIEWS = 8;
	// A sub-view of the current frame, or null when the frame has all it
	// can hold. Least form: the frame's sub-views are only recorded, in a
	// fixed pool, so a frame allocates nothing.
	static subView_s* CreateSubView(viewType_e type, unsigned group);
	static uint32_t SubViewCount();
	static subView_s& SubView(uint32_t index);
	// A new frame: no sub-views.
	static void ClearSubViews();

	static zoxMorvaneLightPool& LightObjPool();
};
