// The hull views: collision zones of componented models and the level's
// trigger areas as translucent solids. Each hull becomes polygons once, at
// its first sighting, and is drawn from its cached buffers from the next
// frame on.
#include "game/scene/zoxMorvaneSceneDebug.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/scene/zoxPolygonDrawBuffer.h"

#include "framework/zoxTMap.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <cstring>
#include <memory>

namespace {

// Passed to every Split as its tolerance. A plane has to reach past it on both sides of a face to
// count as crossing, so a plane that merely touches an edge leaves the face as it is.
constexpr float HULL_SPLIT_EPSILON = 1.1920929e-07f;
constexpr float HULL_SQUARE = 100000.0f;

using cache_t = zoxTMap<zoxPolygonDrawBuffer, uint64_t>;

// Keyed by the identity of the hull's owner; emptied at every game-state
// change (a level only goes with one), so an address reused by a new level's
// object never shows the old hull.
cache_t& ColZoneCache() {
	// Built at the first call and kept in a static, so EmptyCaches and CachedCount may run before
	// any hull has been drawn.
	static std::unique_ptr<cache_t> g_pCachedZoneMap(new cache_t());
	return *g_pCachedZoneMap;
}

cache_t& TriggerZoneCache() {
	static std::unique_ptr<cache_t> g_pCachedZoneMap(new cache_t());
	return *g_pCachedZoneMap;
}

// Registration takes the address of an object and a member function, so this stateless object has
// static lifetime and only forwards to EmptyCaches.
struct emptyCachesOnStateChange_s {
	void Empty() { zoxMorvaneSceneDebugHulls::EmptyCaches(); }
} s_emptyCaches;

uint64_t Key(const void* owner) {
	return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
}

// The recorded draw of a cached hull: new references to its buffers, and
// for collision zones the component's model-view matrix.
struct hullDraw_s {
	// The step holds references of its own because it may run after EmptyCaches has dropped the
	// cache entry it was recorded from.
	zoxPolygonVertexBufferPtr vertices;
	zoxPolygonIndexBufferPtr indices;
	zoxMatrix modelView;
	bool zone = false;

	void operator()() const {
		zoxRHIState* state = zoxRHI::cState;
		// Every check comes before the first state change, so a hull without buffers leaves the
		// renderer state untouched.
		if (!vertices.IsValid() || !vertices->m_pBuffer.IsValid() || !indices.IsValid() ||
			!indices->m_pBuffer.IsValid() || !state) {
			return;
		}
		if (zoxRHI::cShaders) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		// The matrix field is scoped to this object. It is declared outside the branch so that it
		// lasts until the draws below are done. Trigger hulls leave it empty and use the view's
		// matrix as it stands.
		std::unique_ptr<zoxAutoRenderViewUniformBufferField<zoxMatrix, 64>> matrix;
		if (zone) {
			matrix.reset(new zoxAutoRenderViewUniformBufferField<zoxMatrix, 64>(modelView));
		}
		if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
			white->Bind();
		}
		state->SetCull(true);
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		state->SetCullType(RCT_BACK);
		// Depth writes are off so that a translucent face does not hide what is drawn behind it
		// later. They are turned on again at the end of the step.
		state->SetDepthMask(0);
		Draw(*state);
		// Trigger areas get a second pass over the same buffers, as opaque lines that outline the
		// faces. Fill mode is restored straight after, since later draws would otherwise come out
		// as wireframe.
		if (!zone) {
			state->SetPolyMode(RPM_LINE);
			state->SetBlend(false);
			Draw(*state);
			state->SetPolyMode(RPM_FILL);
		}
		state->SetDepthMask(1);
	}

	void Draw(zoxRHIState& state) const {
		state.DrawIndexedGeometry(RGT_TRIANGLES, vertices->m_pBuffer.Get(), indices->m_pBuffer.Get(),
			zoxRender::vtxLayout, 3, indices->m_indexCount, 0);
	}
};

void AddCachedDraw(zoxMorvaneScene::commandList_t& list, const zoxPolygonDrawBuffer& buffer, bool zone,
	const zoxMatrix& modelView) {
	hullDraw_s draw;
	draw.vertices = buffer.m_vertexBuffer;
	draw.indices = buffer.m_indexBuffer;
	draw.modelView = modelView;
	draw.zone = zone;
	zoxMorvaneSceneDebugSteps::Add(list, std::move(draw));
}

void DrawTriggerZoneList(zoxMorvaneScene::commandList_t& list, zoxLinklist<zoxMorvaneTriggerArea>& head,
	const zoxColor& colour) {
	cache_t& cache = TriggerZoneCache();
	// The list is circular and its head carries no area, so the walk ends on coming back to the
	// head. An empty list ends at once.
	for (zoxLinklist<zoxMorvaneTriggerArea>* item = head.NextNode(); item != &head; item = item->NextNode()) {
		const zoxMorvaneTriggerArea* area = item->Owner();
		if (!area) {
			continue;
		}
		// The lookup is by address alone. The colour argument matters only when the hull is built,
		// and a cached hull keeps its first colour until the caches are emptied.
		if (const zoxPolygonDrawBuffer* cached = cache.Find(Key(area))) {
			AddCachedDraw(list, *cached, false, zoxMatrix());
			continue;
		}
		polygonList_t polygons;
		// HullPolygons wants the planes in one contiguous array, so they are copied out of the
		// zone first.
		std::vector<zoxPlane> planes(area->zone.Count());
		for (uint64_t i = 0; i < area->zone.Count(); ++i) {
			planes[i] = area->zone.Plane(i);
		}
		zoxMorvaneSceneDebugShapes::HullPolygons(planes.data(), planes.size(), colour, HULL_SQUARE, polygons);
		cache.Add(Key(area), zoxPolygonDrawBuffer(polygons));
	}
}

}

float zoxMorvaneSceneDebugShapes::PackColor(const zoxColor& colour) {
	// The four bytes are copied bit for bit, so the float's numeric value means nothing. It must
	// be passed on unchanged and read back with UnpackColor, because arithmetic on it would
	// scramble the colour.
	const uint8_t bytes[4] = {colour.r, colour.g, colour.b, colour.a};
	float s = 0.0f;
	std::memcpy(&s, bytes, sizeof(s));
	return s;
}

zoxColor zoxMorvaneSceneDebugShapes::UnpackColor(float s) {
	uint8_t bytes[4];
	std::memcpy(bytes, &s, sizeof(bytes));
	return zoxColor(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void zoxMorvaneSceneDebugShapes::HullPolygons(const zoxPlane* planes, uint64_t count, const zoxColor& colour,
	float size, polygonList_t& out) {
	const float packed = PackColor(colour);
	// For a box of six planes, each face starts as the huge square. The four neighbouring planes
	// cross it and trim it to a rectangle, while the opposite plane is parallel and cuts nothing.
	// The cost grows with the square of the plane count, which is why callers cache the result.
	for (uint64_t k = 0; k < count; ++k) {
		zoxPolygon* polygon = new zoxPolygon();
		polygon->BaseForPlane(planes[k], size);
		for (uint64_t j = 0; j < count; ++j) {
			if (j == k) {
				continue;
			}
			zoxSharedPtr<zoxPolygon> front;
			zoxSharedPtr<zoxPolygon> back;
			// Only a plane the face straddles cuts it.
			if (polygon->Split(planes[j], front, back, HULL_SPLIT_EPSILON) == PSIDE_CROSS && back.IsValid()) {
				*polygon = *back;
			}
		}
		// The colour is written after the last cut, so corners created by the cuts carry it as
		// well.
		for (uint32_t i = 0; i < polygon->NumPoints(); ++i) {
			(*polygon)[i].s = packed;
		}
		out.Add(zoxSharedPtr<zoxPolygon>(polygon));
	}
}

// Both views are emptied together. Steps already recorded keep their own buffer references and can
// still draw.
void zoxMorvaneSceneDebugHulls::EmptyCaches() {
	ColZoneCache().Empty();
	TriggerZoneCache().Empty();
}

uint64_t zoxMorvaneSceneDebugHulls::CachedCount() {
	return ColZoneCache().Count() + TriggerZoneCache().Count();
}

void zoxMorvaneSceneDebug::DrawDebugColZone(zoxMorvaneScene::commandList_t& overlay, zoxMorvaneComponent& component,
	const zoxMatrix& modelView) {
	if (!g_cvarShowCollisionZones.GetBool()) {
		return;
	}
	cache_t& cache = ColZoneCache();
	// The key is the address of the component's zone array, and the cached polygons are in
	// component space. Only the matrix passed with each draw changes, so a moving component needs
	// no rebuild.
	if (const zoxPolygonDrawBuffer* cached = cache.Find(Key(&component.m_zones))) {
		AddCachedDraw(overlay, *cached, true, modelView);
		return;
	}
	polygonList_t polygons;
	std::vector<zoxPlane> planes;
	// All zones of the component go into one polygon list and hence one buffer, each zone with its
	// own colour at alpha 128. The planes are cleared per zone, since planes of one zone would
	// otherwise cut the faces of the next.
	for (uint64_t z = 0; z < component.m_zones.Length(); ++z) {
		const zoxMorvaneComponent::cobZone_t& zone = component.m_zones[z];
		planes.clear();
		for (uint64_t s = 0; s < zone.info.sides.Length(); ++s) {
			planes.push_back(zone.info.sides[s].plane);
		}
		const zoxColor colour(zone.color.r, zone.color.g, zone.color.b, 128);
		zoxMorvaneSceneDebugShapes::HullPolygons(planes.data(), planes.size(), colour, HULL_SQUARE, polygons);
	}
	// A component without zones is stored too, with an empty list, so it is not rebuilt every
	// frame.
	cache.Add(Key(&component.m_zones), zoxPolygonDrawBuffer(polygons));
}

void zoxMorvaneSceneDebug::DrawDebugTriggerZones(zoxMorvaneScene::commandList_t& overlay, uint32_t group) {
	if (!g_cvarShowTriggerZones.GetBool() || !zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The group is checked here because it indexes the level's groups directly below.
	if (!level || group >= level->GroupCount()) {
		return;
	}
	levelGroup_s& areas = level->Group(group);
	DrawTriggerZoneList(overlay, areas.playerAreas, zoxColor(128, 128, 128, 128));
	DrawTriggerZoneList(overlay, areas.enemyAreas, zoxColor(255, 0, 0, 128));
	DrawTriggerZoneList(overlay, areas.playerShootAreas, zoxColor(255, 255, 0, 128));
	DrawTriggerZoneList(overlay, areas.enemyShootAreas, zoxColor(255, 128, 0, 128));
}

void zoxMorvane::RegisterSceneCaches() {
	// Without this registration nothing in the hull views empties the caches at a state change.
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStateChange, &s_emptyCaches, &emptyCachesOnStateChange_s::Empty);
}
