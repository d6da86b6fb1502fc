#pragma once
/*
  The level's groups: the rooms and tunnels of a level, numbered from 0 in
  the order of the geometry file, and what hangs off each one.

  - mxVtx_s: the 36-byte vertex of level and model geometry (also the GPU
    vertex stride): position, texture coordinates, normal, colour (RGBA).
  - levelGroup_s: one group: its texture groups (geometry), lighting cells,
    portals, the group lists (connected, visible, aux), box, colours, its
    render resource, visibility mask, sound distances, up vector, the objects
    linked into it and the lists other level parts fill (trigger areas,
    teleporters, path nodes, forces, restart points, water).
  - textureGroup_s / groupSection_s: a run of vertices and its textured
    sections (index runs drawn with one texture). A section follows the
    texture-filter setting through the renderer's "OnFilterChange" event.
  - portal_s / portalPoly_s / visibilityTree_s: an opening into another
    group; root.group is the group on the far side.
  - groupCell_s: a lighting cell grid over one texture group's vertices.
  - levelStartPos_s: a player start.

  FixGeometryUV moves the texture-aligned corners of a triangle half a texel
  inwards so that filtering never samples beyond the face; it keeps no state
  (the level reader runs it on the game thread, the model reader on the main
  thread).

  A group owns its arrays and its counted render resource; the objects and
  entities linked into its lists belong to others and are left alone.

  Threads: game thread (OnFilterChange: main thread, where the setting changes).
*/
#include "framework/zoxArray.h"
#include "framework/zoxBitMask.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/level/zoxMorvanePolyAnim.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxBufferStreamDirect;
class zoxMorvaneObject;
class zoxMorvaneTriggerArea;
class zoxMorvaneTeleporter;
class zoxMorvaneExternalForce;
class zoxMorvaneRestartPoint;
struct zoxMorvaneNode;

struct mxVtx_s {
	float x, y, z;
	float u, v;
	float nx, ny, nz;
	zoxColor color;
};
static_assert(sizeof(mxVtx_s) == 36, "mxVtx_s is the 36-byte GPU vertex");

struct levelStartPos_s {
	zoxVec3 origin;
	zoxVec3 forward;
	zoxVec3 up;
	uint16_t group = 0;
	uint16_t spare = 0;
};
static_assert(sizeof(levelStartPos_s) == 40, "levelStartPos_s mirrors its 40-byte file record");

struct portalPoly_s {
	// Bit 0: four corners, else three; bits 1-2: the projection plane of the corners.
	uint32_t flags = 0;
	zoxPlane plane;
	float corners[4][2] = {};
};
static_assert(sizeof(portalPoly_s) == 52, "portalPoly_s mirrors its 52-byte file record");

struct portal_s;

struct visibilityTree_s {
	portal_s* portal = nullptr;
	uint16_t group = 0;
	zoxStaticArray<visibilityTree_s> children;

	// One node and its subtree at the stream's position; false when group is
	// not below groupCount, a child fails, the stream ends or the tree runs
	// deeper than any level needs.
	bool Load(zoxBufferStreamDirect& stream, struct levelGroup_s* groups, size_t groupCount, uint16_t group);
	bool Load(zoxBufferStreamDirect& stream, struct levelGroup_s* groups, size_t groupCount, uint16_t group, int depth);
};

struct portal_s {
	zoxStaticArray<zoxVec3> points;
	zoxStaticArray<portalPoly_s> polys;
	visibilityTree_s root;
	zoxBound bounds;
};

struct groupCell_s {
	zoxVec3 origin;
	uint16_t numX = 0;
	uint16_t numY = 0;
	uint16_t numZ = 0;
	uint32_t firstVertex = 0;
	zoxStaticArray<int32_t> vertexIndices;
	struct run_s {
		int32_t count;
		int32_t first;
	};
	// Cell (x, y, z) is entry (z * numY + y) * numX + x.
	zoxStaticArray<run_s> cellVertices;
};

struct groupSection_s {
	groupSection_s();
	~groupSection_s();
	groupSection_s(const groupSection_s&) = delete;
	groupSection_s& operator=(const groupSection_s&) = delete;

	// Follows r_nearestFiltering: filter mode 2 (nearest) or 4 (linear,
	// anisotropic where the device allows), clamped to the edge. Main thread.
	void OnFilterChange(bool& nearest);

	uint32_t firstIndex = 0;
	uint32_t indexCount = 0;
	zoxTexturePtr texture;
	int32_t textureIndex = -1;
	// Bit 0: translucent.
	uint32_t flags = 0;
	zoxSelfRegisteringDelegate<groupSection_s, bool&> filterDelegate;
};

struct textureGroup_s {
	zoxStaticArray<groupSection_s> sections;
	zoxStaticArray<zoxMorvanePolyAnim> polyAnims;
	// Bit 0: its sections may be translucent.
	int32_t flags = 0;
};

struct levelGroup_s {
	levelGroup_s();
	~levelGroup_s();
	levelGroup_s(const levelGroup_s&) = delete;
	levelGroup_s& operator=(const levelGroup_s&) = delete;

	zoxStaticArray<textureGroup_s> texGroupList;
	zoxStaticArray<groupCell_s> cells;
	zoxStaticArray<zoxColor> cellColors;
	zoxStaticArray<portal_s> portals;
	zoxStaticArray<uint16_t> connectedGroups;
	zoxStaticArray<uint16_t> visibleGroups;
	zoxStaticArray<uint16_t> auxGroups;
	zoxStr name;
	zoxVec3 center;
	zoxVec3 halfSize;
	zoxBound bounds;
	zoxColor debugColor;
	zoxMorvaneLevelRenderResourcePtr renderResource;
	float cellSize = 0.0f;
	zoxBitMask<unsigned char> visibilityMask;
	zoxStaticArray<float> soundDistances;
	zoxVec3 upVector;
	uint32_t groupIndex = 0;
	zoxLinklist<zoxMorvaneObject> objects;
	zoxStaticArray<levelGroup_s*> visibleGroupPtrs;
	zoxColor groupColor;
	bool visited = false;
	bool inView = false;
	zoxLinklist<zoxMorvaneTriggerArea> playerAreas;
	zoxLinklist<zoxMorvaneTriggerArea> playerShootAreas;
	zoxLinklist<zoxMorvaneTriggerArea> enemyAreas;
	zoxLinklist<zoxMorvaneTriggerArea> enemyShootAreas;
	zoxLinklist<zoxMorvaneTeleporter> teleporterList;
	zoxLinklist<zoxMorvaneNode> nodeList;
	zoxLinklist<zoxMorvaneExternalForce> externalForceList;
	zoxArray<zoxMorvaneRestartPoint*> restartPointList;
	int32_t waterType = 0;
	float waterDamage = 0.0f;
	float waterHeight = 0.0f;
	zoxColor waterColor;
	bool lit = false;
};

void FixGeometryUV(zoxArray<mxVtx_s>& vertices, const zoxArray<mxVtx_s>& fileVertices, int i0, int i1, int i2,
	int width, int height, float scale);
