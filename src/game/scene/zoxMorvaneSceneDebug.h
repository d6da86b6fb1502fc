#pragma once
/*
  The scene's debug views (zoxMorvaneSceneDebug, declared with the scene):
  hidden structure of a level drawn into a sub-view's overlay, each view
  switched by one boolean setting that is never written to the user
  configuration, and costing nothing while it is off.

  Recording: every drawing action (a state change, a shape, one vertex or
  triangle of the batch, a draw of the batch) is one step: one node of the
  sub-view's overlay list holding one render command that captured copies
  of what it draws. While the application shuts down the step runs at once
  and its node holds no command. The views keep nothing between frames,
  except the hull views' caches of polygon buffers (zoxPolygonDrawBuffer.h),
  which are emptied whenever the game state changes, so a level that is gone
  never lends its hulls to a new object at a reused address.

  The shapes of the path-node, fire-position and spot-effect views and the
  points of portal polygons are built by the pure functions below, so that
  what a view draws can be checked without a device.

  Threads: game thread (building and recording); the recorded steps run on
  the main thread.
*/
#include "core/zoxCvar.h"
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "game/scene/zoxMorvaneScene.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "geometry/zoxPolygon.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"

#include <cstdint>
#include <utility>
#include <vector>

struct bspNode_s;
struct portalPoly_s;
class zoxMorvaneLevel;
class zoxMorvaneVisibility;

extern zoxCvar g_cvarShowBSP;
extern zoxCvar g_cvarChopBSPPolygons;
extern zoxCvar g_cvarShowCollisionZones;
extern zoxCvar g_cvarShowTriggerZones;
extern zoxCvar g_cvarShowBoundingBoxes;
extern zoxCvar g_cvarShowPortals;
extern zoxCvar g_cvarShowPathNodes;
extern zoxCvar g_cvarShowEnemyFirePositions;
extern zoxCvar g_cvarShowSpotFx;
extern zoxCvar g_cvarShowGroupCells;

namespace zoxMorvaneSceneDebugSteps {

// Steps run at once (their node empty) while the application shuts down.
inline bool RunAtOnce() {
	return (zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load()) || !zoxRender::cCommands ||
		!zoxRender::cCommands->IsInitialised();
}

// Appends one step to the list.
template <typename Step>
void Add(zoxMorvaneScene::commandList_t& list, Step&& step) {
	if (RunAtOnce()) {
		step();
		if (zoxRender::cCommands && zoxRender::cCommands->IsInitialised()) {
			*list.GetNewItem() = nullptr;
		}
		return;
	}
	*list.GetNewItem() = zoxRender::cCommands->CreateCommand(std::forward<Step>(step));
}

// Whether the game runs the play loop (the views that need a level in play).
bool InPlayLoop();

}

// One shape of the renderer's debug drawing.
struct debugShape_s {
	enum kind_e : uint8_t { BOX, FILLED_BOX, SPHERE, ARROW };
	kind_e kind = BOX;
	// BOX, FILLED_BOX.
	zoxBound box;
	// SPHERE: from is the centre, size the radius. ARROW: from, to, head size.
	zoxVec3 from;
	zoxVec3 to;
	float size = 0.0f;
	zoxColor colour;
};

// One recorded step of shapes.
struct debugShapeStep_s {
	static constexpr uint32_t MAX_SHAPES = 4;
	// The default shaders are bound before the shapes.
	bool defaultShaders = false;
	uint32_t count = 0;
	debugShape_s shapes[MAX_SHAPES];

	debugShape_s& Add() { return shapes[count++]; }
	// Main thread.
	void Draw() const;
};

namespace zoxMorvaneSceneDebugShapes {

// The corners of a portal polygon (3, or 4 with flags bit 0), the coordinate
// named by bits 1-2 computed from the plane. Answers the count.
uint32_t PortalPolygonPoints(const portalPoly_s& poly, zoxVec3 out[4]);
// The triangles of a polygon of count points at vertex base b:
// (b + t + 2, b + t + 1, b) for t = 0 .. count - 3. Answers the triangles.
uint32_t PortalTriangles(uint32_t count, uint32_t base, uint32_t out[][3]);

// The steps after the state step of each view.
void PathNodeSteps(const zoxMorvaneLevel& level, const zoxMorvaneVisibility& visibility,
	std::vector<debugShapeStep_s>& out);
void SpotFXSteps(const zoxMorvaneLevel& level, uint32_t group, std::vector<debugShapeStep_s>& out);
void EnemyFirePositionSteps(const zoxMorvaneLevel& level, uint32_t group, std::vector<debugShapeStep_s>& out);

// A convex hull as polygons: per plane the huge square on it, cut by every
// other plane it straddles (the part behind kept); each point's s carries
// the colour's four bytes.
void HullPolygons(const zoxPlane* planes, uint64_t count, const zoxColor& colour, float size,
	zoxArray<zoxSharedPtr<zoxPolygon>>& out);
// The colour bytes a point's s field carries.
float PackColor(const zoxColor& colour);
zoxColor UnpackColor(float s);

}

namespace zoxMorvaneSceneDebugHulls {
// Drops every cached hull (done at each game-state change).
void EmptyCaches();
// Hulls cached by both views.
uint64_t CachedCount();
}

// The BSP debugger: one node of a level's collision trees selected from the
// console, its plane and the planes below it drawn while r_showbsp is on.
class zoxMorvaneBSPDebugger {
public:
	// Empty box; clears the selection at every game-state change once subscribed.
	zoxMorvaneBSPDebugger();
	// Subscribes to the game's events (once however often called): the program's debugger
	// (OnStateChange) by its library's registration call, an instance of a test's own by the test.
	void Subscribe();

	void OnStateChange();
	// n < 0: the root of the tree of local client 0's bike's group; else the
	// first node numbered n, trees in group order. Prints the selection.
	void SelectNode(int n);
	// The front child, back child or parent; prints it or why not.
	void SelectFront();
	void SelectBack();
	void SelectUp();
	void ClearSelection() { m_pSelected = nullptr; }

	const bspNode_s* Selected() const { return m_pSelected; }
	const zoxBound& Box() const { return m_box; }

	// The polygon of a node's plane as DrawNode builds it (mode 0 the
	// selected node, 1 its front subtree, 2 its back subtree).
	zoxPolygon NodePolygon(const bspNode_s* node, uint8_t mode) const;

private:
	const bspNode_s* m_pSelected = nullptr;
	zoxBound m_box;
};

extern zoxMorvaneBSPDebugger g_cBSPDebugger;
