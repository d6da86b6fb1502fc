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
#include "game/zoxMorvaneLightObjPool.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxClipScreenRect.h"
#include "renderer/zoxFrameDataList.h"
#include "renderer/zoxRenderView.h"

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

class zoxMorvaneComponentedObject;
class zoxMorvaneLevel;
class zoxRenderCommandBase;
class zoxRenderView;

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

	// A sub-view's copy of one visible blood decal (zoxMorvaneBloodDecals.h).
	struct viewBloodDecal_s;
	// A view being gathered, as objects' scene processing sees it.
	struct subView_s {
		zoxMorvaneVisibility* visibility = nullptr;
		modelList_t models;
		// The view's view times projection, column-major as the device takes it.
		zoxMatrix viewProjection;
		// One draw command per water volume the view shows, run by DrawWater.
		zoxFrameSingleDataList<zoxRenderCommandBase*> waterDraws;
		// The blood decals the view shows (GatherVisibleBloodDecals).
		zoxFrameSingleDataList<viewBloodDecal_s> bloodDecals;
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

	// Least form of the water pass. Game thread: records into the view one
	// command of each water volume of the level whose group the view sees
	// (every group without visibility data) and whose box is in renderView.
	static void AddWaterDraws(subView_s& view, zoxMorvaneLevel& level, const zoxRenderView& renderView);
	// Main thread: runs the view's water commands, blended over what is
	// drawn and depth-tested against it, and empties the list.
	static void DrawWater(subView_s& view);

	// Least form: one record per component showing a model, at the
	// component's display transform, which becomes its previous one.
	static void AddComponentedModels(subView_s* view, zoxMorvaneComponentedObject* model, uint32_t group, bool flag,
		const zoxColor& colour);

	static zoxMorvaneLightObjPool& LightObjPool();

	// Real-time vertex lighting (zoxMorvaneSceneLighting.cpp), game thread:
	// flags the lights a sub-view can see, builds their matrices, lights one
	// level group (or restores its baked colours) and the models of every
	// sub-view of the frame.
	static void GatherVisibleLights(subView_s* view);
	static void ConstructVisibleLightMatrices();
	static void LightGroup(uint32_t group);
	static void ComputeModelLighting();

	// Blood decals (zoxMorvaneBloodDecals.cpp).
	static void AddBloodDecal(const zoxVec3& position, const zoxQuat& orientation, float rotation, float width,
		float height, float depth);
	// Once a frame: ages and fades the decals and recycles the spent ones.
	static void UpdateBloodDecals();
	static void GatherVisibleBloodDecals(subView_s* view);
	// Main thread, right after the opaque level pass.
	static void DrawBloodDecals(subView_s* view);
	static void ClearBloodDecals();

	// The baked light colour of the level cell nearest to a point in a group.
	static zoxColor FindNearestCellColor(const zoxVec3& position, uint32_t group);
	// The two cycling tints of the psychedelic cheat, from the engine clock.
	static zoxColor PsychedelicColor();
	static zoxColor PsychedelicColor2();
	// The same at a given clock, in milliseconds.
	static zoxColor PsychedelicColorAt(float timeMs);
	static zoxColor PsychedelicColor2At(float timeMs);
};
