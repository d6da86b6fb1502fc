#pragma once
/*
  The scene's real-time vertex lighting: the visible dynamic lights
  (drawLight_s) are added on the CPU to the baked colours of the level
  groups and of the models that take part, once a frame.

  - Level groups (LightGroup): each light touches only the lighting cells
    of the group that its bound covers, and only the vertices listed in
    them; one job per light adds into the group's accumulators, then the
    game thread folds them over the baked colours into the lit colour
    array and marks the colours for upload. A group no light reaches any
    more gets its baked colours back (ClearGroupLight).
  - Models (ComputeModelLighting): the first record of a model in sub-view
    order wins; its cell colour moves from the draw record's ambient into
    the accumulators, one job per visible light adds to them, and a render
    command writes the sums into the model's vertex buffer.
  - Accumulators are double-buffered by render-command list index, so a
    finalisation recorded for the main thread reads the arrays of the frame
    that recorded it while the game thread fills the others.

  Threads: the game thread builds, submits and waits; the jobs run on the
  job workers and write only through atomic adds (and raise "has been lit"
  flags, only ever to 1). Vertex buffers are mapped on the main thread.
*/
#include "core/zoxCvar.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxColor.h"

#include <cstdint>

struct drawLight_s;
struct mxVtx_s;

// r_vertexLighting.
extern zoxCvar g_cvarVertexLighting;

// Bit of zoxMorvaneMXRenderResource::m_renderFlags: lit this frame. The
// gathering clears it whenever it adds a draw record of the model.
constexpr uint32_t MX_LIT_THIS_FRAME = 0x400;

// Adds one light's contribution to colour's red, green and blue (saturating
// at 255); false when the vertex lies outside the light's reach.
bool SampleVertex(const drawLight_s* light, const mxVtx_s* vertex, zoxColor& colour);

// Gives a group that had been lit its baked colours back.
void ClearGroupLight(uint32_t group);

// What the lighting reads of the scene's sub-views and model records, in
// one place: those records' shape belongs to the scene.
namespace zoxMorvaneSceneAccess {

inline const zoxRenderView& RenderView(const zoxMorvaneScene::subView_s& view) {
	return view.renderView;
}
inline zoxRenderView& RenderView(zoxMorvaneScene::subView_s& view) {
	return view.renderView;
}
inline uint32_t StartGroup(const zoxMorvaneScene::subView_s& view) {
	return view.startGroup;
}
inline bool SeesGroup(const zoxMorvaneScene::subView_s& view, uint32_t group) {
	return view.visibility.GroupIsVisible(group);
}
// The record's ambient colour (red, green, blue, alpha).
inline float* Ambient(zoxMorvaneScene::viewMXModel_s& record) {
	return record.ambientColor;
}
// Every sub-view of the frame being gathered, in creation order.
template <typename Visit>
void ForEachSubView(Visit&& visit) {
	SceneSession().subViews.Current().ForEach([&](zoxMorvaneScene::subView_s& view) { visit(view); });
}

}
