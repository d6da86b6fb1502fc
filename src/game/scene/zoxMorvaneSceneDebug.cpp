// The debug views' settings, the BSP debugger with its commands, and the
// views of bounding boxes, portals, path nodes, enemy fire positions, spot
// effects and lighting cells.
#include "game/scene/zoxMorvaneSceneDebug.h"

#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/zoxMorvaneSpotFX.h"
#include "game/scene/zoxMorvaneVisibility.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Built in this order, the debugger and its commands between the BSP pair
// and the hull views.
zoxCvar g_cvarShowBSP("r_showbsp", CVF_BOOL, "0", "Enables bsp visualization (debugging purposes)");
zoxCvar g_cvarChopBSPPolygons("r_chopDebugBSPPlanes", CVF_BOOL, "1",
	"Confines front and back visual BSP nodes to the world geometry by splitting the planes with child and parent "
	"nodes");

zoxMorvaneBSPDebugger g_cBSPDebugger;

namespace {

// The old selection is dropped before the play loop test, so outside play the command still clears
// and then selects nothing. Argument 0 is the command's own name, which is why a node number needs
// a count of at least 2.
void FCmd_bspselect() {
	g_cBSPDebugger.ClearSelection();
	if (!zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	if (zox::cCommands->GetArgc() >= 2) {
		// atoi yields 0 for text that is not a number, so "bspselect abc" asks for node 0, while
		// leaving the argument out asks for -1.
		g_cBSPDebugger.SelectNode(std::atoi(zox::cCommands->GetArgv(1)));
	} else {
		g_cBSPDebugger.SelectNode(-1);
	}
}

// This and the two commands after it do no play loop test of their own; they pass straight to the
// debugger, which holds the selection they move from.
void FCmd_bspfront() {
	g_cBSPDebugger.SelectFront();
}

void FCmd_bspback() {
	g_cBSPDebugger.SelectBack();
}

void FCmd_bspup() {
	g_cBSPDebugger.SelectUp();
}

}

zoxCommandItem Cmd_bspselect("bspselect", &FCmd_bspselect);
zoxCommandItem Cmd_bspfront("bspfront", &FCmd_bspfront);
zoxCommandItem Cmd_bspback("bspback", &FCmd_bspback);
zoxCommandItem Cmd_bspup("bspup", &FCmd_bspup);

zoxCvar g_cvarShowCollisionZones("r_showcolzones", CVF_BOOL, "0",
	"Enables collision zone visualization (debugging purposes)");
zoxCvar g_cvarShowTriggerZones("r_showtrigzones", CVF_BOOL, "0",
	"Enables trigger zone visualization (debugging purposes)");
zoxCvar g_cvarShowBoundingBoxes("r_showbounds", CVF_BOOL, "0",
	"Enables bounding box visualization (debugging purposes)");
zoxCvar g_cvarShowPortals("r_showportals", CVF_BOOL, "0", "Enables portal visualization (debugging purposes)");
zoxCvar g_cvarShowPathNodes("r_showpathnodes", CVF_BOOL, "0",
	"Enables path node visualization (debugging purposes)");
zoxCvar g_cvarShowEnemyFirePositions("r_showEnemyFirePositions", CVF_BOOL, "0",
	"Enables enemy fire position visualization (debugging purposes)");
zoxCvar g_cvarShowSpotFx("r_showSpotFx", CVF_BOOL, "0", "Enables spot fx visualization (debugging purposes)");
zoxCvar g_cvarShowGroupCells("r_showGroupCells", CVF_BOOL, "0",
	"Enables group cell visualization (debugging purposes)");

bool zoxMorvaneSceneDebugSteps::InPlayLoop() {
	// The null test comes first, so the answer is simply false while no local game exists.
	return zoxGame::cLocal && zoxGame::cLocal->GetCurrentGameState() == GAMESTATE_PLAYLOOP;
}

namespace {

using zoxMorvaneSceneDebugSteps::Add;
using list_t = zoxMorvaneScene::commandList_t;

void DefaultShaders() {
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
}

void BindWhite() {
	if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		white->Bind();
	}
}

// Back faces culled, depth tested, not blended.
void AddOpaqueShapeState(list_t& list) {
	// The lambda looks up the render state when the command runs, not when it is queued, and skips
	// the settings if there is none. Shapes queued after it depend on these settings, so it has to
	// go into the list before them.
	Add(list, [] {
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetCull(true);
			state->SetDepth(true);
			state->SetBlend(false);
			state->SetCullType(RCT_BACK);
		}
		DefaultShaders();
	});
}

void AddShapeSteps(list_t& list, const std::vector<debugShapeStep_s>& steps) {
	for (const debugShapeStep_s& step : steps) {
		// The step is captured by value because the vector it comes from is cleared and refilled
		// by the next view, while the queued command still needs its shapes.
		Add(list, [step] { step.Draw(); });
	}
}

// Reused from frame to frame: the views allocate only while they grow.
std::vector<debugShapeStep_s>& Steps() {
	// One vector serves all callers, so a reference got from here is good only until the next call
	// clears it. A view must have queued its steps by then, and two threads must not build views
	// at once.
	static std::vector<debugShapeStep_s> steps;
	steps.clear();
	return steps;
}

template <typename Visit>
void ForEachObject(levelGroup_s& group, Visit&& visit) {
	zoxLinklist<zoxMorvaneObject>& head = group.objects;
	// The list is a ring whose head carries no object: the walk ends on coming back to it. The
	// next link is read after the visit, so a visitor must not unlink the object it is given.
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		visit(node->Owner());
	}
}

// The shown objects of the groups directly visible from group.
template <typename Visit>
void ForEachShownObjectSeenFrom(const zoxMorvaneLevel& level, uint32_t group, Visit&& visit) {
	// An out of range group yields no objects, which lets the spot effect and fire position views
	// pass their group on unchecked.
	if (group >= level.GroupCount()) {
		return;
	}
	const levelGroup_s& from = level.Group(group);
	// The starting group gets no visit of its own; its objects turn up only if its list of visible
	// groups names it as well.
	for (uint64_t i = 0; i < from.visibleGroupPtrs.Length(); ++i) {
		levelGroup_s* seen = from.visibleGroupPtrs[i];
		if (!seen) {
			continue;
		}
		ForEachObject(*seen, [&](zoxMorvaneObject* object) {
			if (!object || object->RemoveRequested() || (object->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
				return;
			}
			visit(*object);
		});
	}
}

}

// Which fields count depends on the kind: the boxes read only box, a sphere takes from as its
// centre and size as its radius, and an arrow runs from from to to with size cut down to a whole
// number.
void debugShapeStep_s::Draw() const {
	if (defaultShaders) {
		DefaultShaders();
	}
	for (uint32_t i = 0; i < count; ++i) {
		const debugShape_s& shape = shapes[i];
		switch (shape.kind) {
		case debugShape_s::BOX:
			zoxRenderUtils::DrawBoundingBox(shape.box, shape.colour);
			break;
		case debugShape_s::FILLED_BOX:
			zoxRenderUtils::DrawFilledBoundingBox(shape.box, shape.colour);
			break;
		case debugShape_s::SPHERE:
			zoxRenderUtils::DrawSphere(shape.from.x, shape.from.y, shape.from.z, shape.size, shape.colour);
			break;
		case debugShape_s::ARROW:
			zoxRenderUtils::DrawArrow(shape.from, shape.to, static_cast<int32_t>(shape.size), shape.colour);
			break;
		}
	}
}

// Shapes ---------------------------------------------------------------------------------------

uint32_t zoxMorvaneSceneDebugShapes::PortalPolygonPoints(const portalPoly_s& poly, zoxVec3 out[4]) {
	// Bit 0 tells a quad from a triangle, and bits 1 and 2 tell which coordinate was left out of
	// the stored corners. Flags of 3, for example, mean four corners holding x and y, with z to be
	// worked out. Entries of out past the returned count stay untouched.
	const uint32_t count = (poly.flags & 1) != 0 ? 4 : 3;
	const zoxPlane& p = poly.plane;
	for (uint32_t i = 0; i < count; ++i) {
		const float u = poly.corners[i][0];
		const float v = poly.corners[i][1];
		switch (poly.flags & 6) {
		case 0:
			// The missing coordinate comes from solving ax + by + cz + d = 0. Here the corner
			// holds z first and y second; with a = 1, b = c = 0 and d = -64, x is -(0 + 0 - 64) /
			// 1 = 64. A zero divisor gives 0 instead of a division by zero.
			out[i] = zoxVec3(p.a != 0.0f ? -(p.b * v + p.c * u + p.d) / p.a : 0.0f, v, u);
			break;
		case 2:
			out[i] = zoxVec3(u, v, p.c != 0.0f ? -(p.a * u + p.b * v + p.d) / p.c : 0.0f);
			break;
		// Values 4 and 6 both land here: the corner holds x and z, and y is solved for.
		default:
			out[i] = zoxVec3(u, p.b != 0.0f ? -(p.a * u + p.c * v + p.d) / p.b : 0.0f, v);
			break;
		}
	}
	return count;
}

uint32_t zoxMorvaneSceneDebugShapes::PortalTriangles(uint32_t count, uint32_t base, uint32_t out[][3]) {
	uint32_t triangles = 0;
	// A fan around the first corner, each triangle listed against the corner order. Four corners
	// at base 8 give (10, 9, 8) and (11, 10, 8). Writing t + 2 < count rather than subtracting
	// keeps the unsigned count from wrapping below 2, where no triangle is made.
	for (uint32_t t = 0; t + 2 < count; ++t) {
		out[triangles][0] = base + t + 2;
		out[triangles][1] = base + t + 1;
		out[triangles][2] = base;
		++triangles;
	}
	return triangles;
}

void zoxMorvaneSceneDebugShapes::PathNodeSteps(const zoxMorvaneLevel& level, const zoxMorvaneVisibility& visibility,
	std::vector<debugShapeStep_s>& out) {
	const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	for (uint32_t n = 0; n < nodes.Count(); ++n) {
		const zoxMorvaneNode& node = nodes.Node(n);
		if (!visibility.GroupIsVisible(node.group)) {
			continue;
		}
		// This reference points into out, and a later emplace_back may move the elements. Both
		// shapes are therefore finished before the next step is added, and body is not touched
		// after that.
		debugShapeStep_s& body = out.emplace_back();
		debugShape_s& box = body.Add();
		box.kind = debugShape_s::FILLED_BOX;
		box.box = zoxBound(node.origin - zoxVec3(16, 16, 16), node.origin + zoxVec3(16, 16, 16));
		box.colour = zoxColor::red;
		debugShape_s& sphere = body.Add();
		sphere.kind = debugShape_s::SPHERE;
		sphere.from = node.origin;
		// The node's reach: its value is the radius the level gives it.
		sphere.size = static_cast<float>(node.value);
		// Only the sphere shows whether the node is enabled; the cube inside is red either way.
		sphere.colour = node.Enabled() ? zoxColor::green : zoxColor::red;

		debugShape_s& floor = out.emplace_back().Add();
		floor.kind = debugShape_s::ARROW;
		floor.from = node.origin;
		floor.to = node.floorOrigin;
		floor.size = 8.0f;
		floor.colour = zoxColor::cyan;

		// Links are drawn from the node that holds them, so two nodes linked both ways get an
		// arrow each way. A link into a group that is not visible is left out along with its
		// target box.
		for (uint64_t l = 0; l < node.links.Length(); ++l) {
			const zoxMorvaneNode* linked = node.links[l];
			if (!linked || !visibility.GroupIsVisible(linked->group)) {
				continue;
			}
			const zoxVec3 d = linked->origin - node.origin;
			const float length = std::sqrt(d.Dot(d));
			debugShape_s& arrow = out.emplace_back().Add();
			arrow.kind = debugShape_s::ARROW;
			arrow.from = node.origin;
			// The arrow stops 24 units short of the linked node's centre, the half width of the
			// yellow box around it. At a distance of 120 the factor is 96 / 120 = 0.8. Nodes at
			// the same spot get an arrow of no length, avoiding a division by zero.
			arrow.to = length > 0.0f ? node.origin + d * ((length - 24.0f) / length) : node.origin;
			arrow.size = 8.0f;
			arrow.colour = zoxColor::white;
			debugShape_s& target = out.emplace_back().Add();
			target.kind = debugShape_s::BOX;
			target.box = zoxBound(linked->origin - zoxVec3(24, 24, 24), linked->origin + zoxVec3(24, 24, 24));
			target.colour = zoxColor::yellow;
		}
	}
}

void zoxMorvaneSceneDebugShapes::SpotFXSteps(const zoxMorvaneLevel& level, uint32_t group,
	std::vector<debugShapeStep_s>& out) {
	ForEachShownObjectSeenFrom(level, group, [&](zoxMorvaneObject& object) {
		if (!object.InstanceOf(&zoxMorvaneSpotFX::info)) {
			return;
		}
		const zoxVec3 o = object.m_vOrigin;
		const zoxMatrix& m = object.m_rotation;
		debugShapeStep_s& step = out.emplace_back();
		step.defaultShaders = true;
		debugShape_s& box = step.Add();
		box.kind = debugShape_s::BOX;
		box.box = zoxBound(o - zoxVec3(32, 32, 32), o + zoxVec3(32, 32, 32));
		box.colour = zoxColor(32, 0, 128, 255);
		debugShape_s& forward = step.Add();
		forward.kind = debugShape_s::ARROW;
		forward.from = o;
		// The object's own y axis is shown as forward in green and its z axis as up in blue, each
		// turned into the world by the rotation and then moved to the origin.
		forward.to = o + m.TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f)) * 64.0f;
		forward.size = 16.0f;
		forward.colour = zoxColor::green;
		debugShape_s& up = step.Add();
		up.kind = debugShape_s::ARROW;
		up.from = o;
		up.to = o + m.TransformPoint(zoxVec3(0.0f, 0.0f, 1.0f)) * 64.0f;
		up.size = 16.0f;
		up.colour = zoxColor::blue;
	});
}

void zoxMorvaneSceneDebugShapes::EnemyFirePositionSteps(const zoxMorvaneLevel& level, uint32_t group,
	std::vector<debugShapeStep_s>& out) {
	// Each fire position of an enemy in its own frame: an arrow from where
	// the shot leaves along the way it flies; the alternate sides in their
	// own colours.
	ForEachShownObjectSeenFrom(level, group, [&](zoxMorvaneObject& object) {
		if (!object.InstanceOf(&zoxMorvaneFoe::info)) {
			return;
		}
		// The cast relies on the type test just above it.
		const zoxMorvaneFoe& enemy = static_cast<const zoxMorvaneFoe&>(object);
		const zoxMorvaneFoe::firePositionLists_s own = enemy.FirePositions();
		const struct {
			const zoxStaticArray<firePosition_s, 16>* positions;
			zoxColor colour;
		} lists[] = {{own.main, zoxColor::red}, {own.left, zoxColor::green}, {own.right, zoxColor::blue}};
		for (const auto& list : lists) {
			// An enemy may lack any of the three lists, in which case its pointer is null.
			if (!list.positions) {
				continue;
			}
			for (uint64_t i = 0; i < list.positions->Length(); ++i) {
				const firePosition_s& fire = (*list.positions)[i];
				debugShapeStep_s& step = out.emplace_back();
				step.defaultShaders = true;
				debugShape_s& arrow = step.Add();
				arrow.kind = debugShape_s::ARROW;
				// Position and direction are both in the enemy's frame, so both are rotated, but
				// only the position is offset by the origin. Unrotated at (100, 0, 0), a position
				// of (0, 16, 0) and direction (0, 1, 0) give an arrow from (100, 16, 0) to (100,
				// 48, 0).
				arrow.from = enemy.m_vOrigin + enemy.m_rotation.TransformVector(fire.position);
				arrow.to = arrow.from + enemy.m_rotation.TransformVector(fire.direction) * 32.0f;
				arrow.size = 8.0f;
				arrow.colour = list.colour;
			}
		}
	});
}

// Views ----------------------------------------------------------------------------------------

void zoxMorvaneSceneDebug::DrawDebugBoundingBox(zoxMorvaneScene::commandList_t& overlay, const zoxBound& bound) {
	// Unlike the other views here, this one does not ask for the play loop, since it needs no
	// level, only the bound it is handed.
	if (!g_cvarShowBoundingBoxes.GetBool()) {
		return;
	}
	Add(overlay, [bound] {
		DefaultShaders();
		zoxRenderUtils::DrawBoundingBox(bound, zoxColor::red);
	});
}

void zoxMorvaneSceneDebug::DrawDebugPortals(zoxMorvaneScene::commandList_t& overlay, uint32_t group) {
	if (!g_cvarShowPortals.GetBool() || !zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || group >= level->GroupCount()) {
		return;
	}
	const levelGroup_s& from = level->Group(group);
	// The plane normals come from the portal header, matched to the level's portals by index. If
	// the header has no such group or portal, just the green arrow is dropped; the box and
	// polygons are still drawn.
	const bspPortalGroup_s* bspGroup =
		group < level->m_portalHeader.groups.Length() ? &level->m_portalHeader.groups[group] : nullptr;
	const zoxColor fill(255, 255, 0, 128);
	for (uint64_t i = 0; i < from.portals.Length(); ++i) {
		const portal_s& portal = from.portals[i];
		const zoxBound box = portal.bounds;
		Add(overlay, [box] {
			DefaultShaders();
			zoxRenderUtils::DrawBoundingBox(box, zoxColor::blue);
		});
		if (bspGroup && i < bspGroup->portals.Length()) {
			const zoxVec3 centre = (box.m_vMin + box.m_vMax) * 0.5f;
			const zoxPlane& plane = bspGroup->portals[i].plane;
			const zoxVec3 tip = centre + zoxVec3(plane.a, plane.b, plane.c) * 64.0f;
			Add(overlay, [centre, tip] { zoxRenderUtils::DrawArrow(centre, tip, 8, zoxColor::green); });
		}
		// Counts the vertices queued for this portal so far: a quad followed by a triangle moves
		// it from 0 to 4 to 7. It restarts for each portal because each is drawn by its own
		// command, so the batch has to begin anew with the first vertex after a draw.
		uint32_t base = 0;
		for (uint64_t p = 0; p < portal.polys.Length(); ++p) {
			zoxVec3 points[4];
			const uint32_t count = zoxMorvaneSceneDebugShapes::PortalPolygonPoints(portal.polys[p], points);
			for (uint32_t k = 0; k < count; ++k) {
				const zoxVec3 point = points[k];
				Add(overlay, [point, fill] { zoxRender::cVertexBatch->AddVertex(point, 0.0f, 0.0f, fill); });
			}
			// Two is enough, as a polygon has at most four corners.
			uint32_t triangles[2][3];
			const uint32_t made = zoxMorvaneSceneDebugShapes::PortalTriangles(count, base, triangles);
			for (uint32_t t = 0; t < made; ++t) {
				const uint32_t a = triangles[t][0], b = triangles[t][1], c = triangles[t][2];
				Add(overlay, [a, b, c] { zoxRender::cVertexBatch->AddTriangle(a, b, c); });
			}
			base += count;
		}
		Add(overlay, [] {
			DefaultShaders();
			BindWhite();
			zoxRHIState* state = zoxRHI::cState;
			if (!state) {
				return;
			}
			state->SetCull(true);
			state->SetBlend(true);
			state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
			state->SetCullType(RCT_BACK);
			// Depth writes are off so that the see-through fill does not hide what is drawn behind
			// it later.
			state->SetDepthMask(0);
			zoxRender::cVertexBatch->DrawElements();
			state->SetPolyMode(RPM_LINE);
			// Without blending the vertices' alpha of 128 no longer thins the colour, so the edges
			// come out solid yellow over the fill.
			state->SetBlend(false);
			// Nothing was added since: the same triangles again, as lines.
			zoxRender::cVertexBatch->DrawElements();
			// Fill mode and depth writes must be put back here, because the state command used by
			// the other views sets neither.
			state->SetPolyMode(RPM_FILL);
			state->SetDepthMask(1);
		});
	}
}

void zoxMorvaneSceneDebug::DrawDebugPathNodes(zoxMorvaneScene::subView_s* view) {
	if (!g_cvarShowPathNodes.GetBool() || !zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || !level->m_cNodeManager.loaded) {
		return;
	}
	AddOpaqueShapeState(view->overlayCommands);
	std::vector<debugShapeStep_s>& steps = Steps();
	zoxMorvaneSceneDebugShapes::PathNodeSteps(*level, view->visibility, steps);
	AddShapeSteps(view->overlayCommands, steps);
}

void zoxMorvaneSceneDebug::DrawDebugEnemyFirePositions(zoxMorvaneScene::subView_s* view) {
	if (!g_cvarShowEnemyFirePositions.GetBool() || !zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	AddOpaqueShapeState(view->overlayCommands);
	std::vector<debugShapeStep_s>& steps = Steps();
	zoxMorvaneSceneDebugShapes::EnemyFirePositionSteps(*level, view->startGroup, steps);
	AddShapeSteps(view->overlayCommands, steps);
}

void zoxMorvaneSceneDebug::DrawSpotFX(zoxMorvaneScene::commandList_t& overlay, uint32_t group) {
	if (!g_cvarShowSpotFx.GetBool() || !zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	AddOpaqueShapeState(overlay);
	std::vector<debugShapeStep_s>& steps = Steps();
	zoxMorvaneSceneDebugShapes::SpotFXSteps(*level, group, steps);
	AddShapeSteps(overlay, steps);
}

void zoxMorvaneSceneDebug::DrawGroupCells(zoxMorvaneScene::commandList_t& overlay, uint32_t group) {
	if (!g_cvarShowGroupCells.GetBool() || !zoxMorvaneSceneDebugSteps::InPlayLoop()) {
		return;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The group is indexed directly below, so its range has to be checked here.
	if (!level || group >= level->GroupCount()) {
		return;
	}
	Add(overlay, [] {
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetCull(true);
			state->SetDepth(true);
			state->SetCullType(RCT_BACK);
		}
		DefaultShaders();
	});
	const levelGroup_s& cells = level->Group(group);
	const float s = cells.cellSize;
	for (uint64_t g = 0; g < cells.cells.Length(); ++g) {
		const groupCell_s& grid = cells.cells[g];
		const uint32_t nx = grid.numX, ny = grid.numY, nz = grid.numZ;
		for (uint32_t k = 0; k < nz; ++k) {
			for (uint32_t j = 0; j < ny; ++j) {
				for (uint32_t i = 0; i < nx; ++i) {
					// Colours are stored with x running fastest, then y, then z: in a 4 by 3 grid,
					// cell (1, 2, 1) is entry 1 + 4 * (2 + 3 * 1) = 21. The products are widened
					// to 64 bits so that large grids cannot wrap round to a wrong colour.
					const uint64_t entry = i + static_cast<uint64_t>(nx) * (j + static_cast<uint64_t>(ny) * k);
					// Only the first grid has colours of its own; a later,
					// larger grid runs past them and those cells are skipped.
					if (entry >= cells.cellColors.Length()) {
						continue;
					}
					const zoxColor c = cells.cellColors[entry];
					// The cell's low corner; all grids of a group share one cell size. With an
					// origin x of -128 and a size of 64, cell 2 spans x from 0 to 64.
					const zoxVec3 low(grid.origin.x + static_cast<float>(i) * s,
						grid.origin.y + static_cast<float>(j) * s, grid.origin.z + static_cast<float>(k) * s);
					const zoxBound box(low, low + zoxVec3(s, s, s));
					// The stored alpha is replaced by 192, about three quarters opaque.
					const zoxColor fill(c.r, c.g, c.b, 192);
					Add(overlay, [box, fill] {
						zoxRHIState* state = zoxRHI::cState;
						if (state) {
							state->SetBlend(true);
							state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
						}
						zoxRenderUtils::DrawFilledBoundingBox(box, fill);
						if (state) {
							// Blending is turned on and off per cell, so the white outline is
							// solid and the next cell starts from the same state.
							state->SetBlend(false);
						}
						zoxRenderUtils::DrawBoundingBox(box, zoxColor::white);
					});
				}
			}
		}
	}
}
