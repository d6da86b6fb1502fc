// The BSP debugger: the selection walked from the console, and the planes of
// the selected node and its subtrees drawn into each sub-view.
#include "game/scene/zoxMorvaneSceneDebug.h"

#include "game/framework/zoxMorvaneWiring.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelBSP.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneBike.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <vector>

namespace {

constexpr float SPLIT_EPSILON = 1.1920929e-07f;
constexpr float ON_PLANE_EPSILON = 0.1f;
// The starting square has to reach past the group's box, or the cuts would not fill the box.
constexpr float PLANE_SQUARE = 200000.0f;

void Print(const char* format, int value) {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Printf(format, value);
	}
}

void PrintText(const char* text) {
	if (zoxPlatform::cApp) {
		// Passed as an argument, so a percent sign in the text is not read as a format.
		zoxPlatform::cApp->Printf("%s", text);
	}
}

// P's part on one side of a plane, when that part exists.
void KeepSide(zoxPolygon& polygon, const zoxPlane& plane, bool front) {
	zoxSharedPtr<zoxPolygon> frontPart;
	zoxSharedPtr<zoxPolygon> backPart;
	// Split fills two separate parts, and the polygon is replaced only afterwards. One lying
	// wholly on the other side is left whole, not emptied.
	polygon.Split(plane, frontPart, backPart, SPLIT_EPSILON);
	const zoxSharedPtr<zoxPolygon>& kept = front ? frontPart : backPart;
	if (kept.IsValid()) {
		polygon = *kept;
	}
}

using list_t = zoxMorvaneScene::commandList_t;

// Records commands instead of drawing. Each vertex and colour is captured by value, because the
// polygon is gone by the time the commands run.
void DrawNode(const bspNode_s* node, list_t& list, const zoxColor& colour, uint8_t mode) {
	const zoxPolygon polygon = g_cBSPDebugger.NodePolygon(node, mode);
	for (uint32_t i = 0; i < polygon.NumPoints(); ++i) {
		const zoxVec5 point = polygon[i];
		zoxMorvaneSceneDebugSteps::Add(list, [point, colour] {
			zoxRender::cVertexBatch->AddVertex(point.x, point.y, point.z, point.s, point.t, colour);
		});
	}
	// A fan around point 0: five points give (0,1,2), (0,2,3) and (0,3,4). The sum stands on the
	// left because NumPoints() - 2 would wrap around for fewer than two points.
	for (uint32_t i = 0; i + 2 < polygon.NumPoints(); ++i) {
		zoxMorvaneSceneDebugSteps::Add(list, [i] { zoxRender::cVertexBatch->AddTriangle(0, i + 1, i + 2); });
	}
	// Every node numbers its vertices from 0 again, so its batch is drawn before the next one
	// begins.
	zoxMorvaneSceneDebugSteps::Add(list, [] { zoxRender::cVertexBatch->DrawElements(); });
}

// A node before its front subtree, its front subtree before its back subtree.
void RecurseDrawNodes(const bspNode_s* node, list_t& list, const zoxColor& colour, uint8_t mode) {
	// Only front children recurse while back children loop, so a long chain of back nodes does not
	// deepen the stack.
	while (node) {
		DrawNode(node, list, colour, mode);
		if (node->front) {
			RecurseDrawNodes(node->front, list, colour, mode);
		}
		node = node->back;
	}
}

}

zoxMorvaneBSPDebugger::zoxMorvaneBSPDebugger() {
	m_box.Clear();
}

void zoxMorvaneBSPDebugger::Subscribe() {
	// Unregistering first keeps a single registration when Subscribe is called again.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStateChange, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStateChange, this, &zoxMorvaneBSPDebugger::OnStateChange);
}

void zoxMorvane::RegisterBSPDebugger() {
	g_cBSPDebugger.Subscribe();
}

void zoxMorvaneBSPDebugger::OnStateChange() {
	// The selection points into the level's own node arrays and must not outlive them.
	m_pSelected = nullptr;
}

// A negative number selects the first node of the tree for the bike's group; any other is looked
// up by id through all trees. A failed lookup keeps the old selection and prints nothing.
void zoxMorvaneBSPDebugger::SelectNode(int n) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	const zoxStaticArray<bspTree_s>& trees = level->m_bspHeader.trees;
	if (n < 0) {
		// Without a bike, or a tree for its group, nothing is selected.
		const zoxMorvaneBike* bike = zoxGame::cLocal ? zoxGame::cLocal->GetClientBike(0) : nullptr;
		// Trees are indexed by group, so the group must be in range for both the trees and the
		// level before either is read.
		if (!bike || bike->m_dwGroup >= trees.Length() || trees[bike->m_dwGroup].nodes.Length() == 0 ||
			bike->m_dwGroup >= level->GroupCount()) {
			return;
		}
		m_pSelected = &trees[bike->m_dwGroup].nodes[0];
		m_box = level->Group(bike->m_dwGroup).bounds;
		Print("Node %i selected\n", static_cast<int>(m_pSelected->id));
		return;
	}
	for (uint64_t t = 0; t < trees.Length(); ++t) {
		const bspTree_s& tree = trees[t];
		for (uint64_t i = 0; i < tree.nodes.Length(); ++i) {
			if (tree.nodes[i].id != static_cast<uint32_t>(n)) {
				continue;
			}
			// The first match in tree order wins.
			m_pSelected = &tree.nodes[i];
			if (t < level->GroupCount()) {
				m_box = level->Group(static_cast<uint32_t>(t)).bounds;
			}
			Print("Node %i selected\n", n);
			return;
		}
	}
}

// Steps within one tree, as SelectBack and SelectUp do, so m_box still fits and is not set again.
// At a dead end the selection stays.
void zoxMorvaneBSPDebugger::SelectFront() {
	if (!m_pSelected) {
		return;
	}
	if (!m_pSelected->front) {
		PrintText("No front node\n");
		return;
	}
	m_pSelected = m_pSelected->front;
	Print("Node %i selected\n", static_cast<int>(m_pSelected->id));
}

void zoxMorvaneBSPDebugger::SelectBack() {
	if (!m_pSelected) {
		return;
	}
	if (!m_pSelected->back) {
		PrintText("No back node\n");
		return;
	}
	m_pSelected = m_pSelected->back;
	Print("Node %i selected\n", static_cast<int>(m_pSelected->id));
}

void zoxMorvaneBSPDebugger::SelectUp() {
	if (!m_pSelected) {
		return;
	}
	if (!m_pSelected->parent) {
		PrintText("No parent node\n");
		return;
	}
	m_pSelected = m_pSelected->parent;
	Print("Node %i selected\n", static_cast<int>(m_pSelected->id));
}

// Starts from a large square on the node's plane and cuts it down to m_box. With a mode other than
// 0 and the chop setting on, it is also cut by the planes above and below the node.
zoxPolygon zoxMorvaneBSPDebugger::NodePolygon(const bspNode_s* node, uint8_t mode) const {
	zoxPolygon polygon;
	polygon.BaseForPlane(node->plane, PLANE_SQUARE);
	zoxPlane sides[6];
	m_box.ToPlanes(sides);
	for (const zoxPlane& side : sides) {
		// The box's inside lies behind its planes, so the back part is kept.
		KeepSide(polygon, side, false);
	}
	if (mode == 0 || !g_cvarChopBSPPolygons.GetBool()) {
		return polygon;
	}
	// The space the node really covers: on its own side of every ancestor ...
	const bspNode_s* child = node;
	for (const bspNode_s* ancestor = node->parent; ancestor; ancestor = ancestor->parent) {
		zoxSharedPtr<zoxPolygon> frontPart;
		zoxSharedPtr<zoxPolygon> backPart;
		polygon.Split(ancestor->plane, frontPart, backPart, SPLIT_EPSILON);
		// Which link leads to the child tells the side to keep. If that part does not exist, the
		// polygon passes on uncut.
		if (child == ancestor->front && frontPart.IsValid()) {
			polygon = *frontPart;
		} else if (child == ancestor->back && backPart.IsValid()) {
			polygon = *backPart;
		}
		// Moves up with the ancestor, or the next comparison would match neither link.
		child = ancestor;
	}
	// ... and inside the walls that bound it below.
	for (const bspNode_s* c = node->front; c; c = c->front) {
		// A plane in the polygon's own plane, within 0.1, cannot cut it. A node with a back child
		// has more tree behind it, so it is not taken as a wall.
		if (polygon.PlaneSide(c->plane, false, ON_PLANE_EPSILON) == PSIDE_ON || c->back) {
			continue;
		}
		KeepSide(polygon, c->plane, true);
	}
	// The mirror of the walk above: back links, nodes without a front child, and the back part
	// kept.
	for (const bspNode_s* c = node->back; c; c = c->back) {
		if (polygon.PlaneSide(c->plane, false, ON_PLANE_EPSILON) == PSIDE_ON || c->front) {
			continue;
		}
		KeepSide(polygon, c->plane, false);
	}
	return polygon;
}

// Only records; the null checks inside the steps run when the commands do. The steps share render
// state, so their order counts.
void zoxMorvaneSceneDebug::DrawDebugBSP(zoxMorvaneScene::commandList_t& overlay) {
	const bspNode_s* selected = g_cBSPDebugger.Selected();
	if (!g_cvarShowBSP.GetBool() || !selected) {
		return;
	}
	zoxMorvaneSceneDebugSteps::Add(overlay, [] {
		if (zoxRHI::cShaders) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
			white->Bind();
		}
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetCull(true);
			state->SetDepth(true);
			state->SetBlend(true);
			state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		}
	});
	// Mode 0 shows the selected plane across the whole box, while the subtrees below use modes
	// that allow chopping.
	DrawNode(selected, overlay, zoxColor(255, 255, 0, 128), 0);
	// The subtrees' planes give way to the selected one where they meet it.
	zoxMorvaneSceneDebugSteps::Add(overlay, [] {
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetDepthRange(0.0f, 0.99999f);
		}
	});
	RecurseDrawNodes(selected->front, overlay, zoxColor(64, 64, 255, 128), 1);
	RecurseDrawNodes(selected->back, overlay, zoxColor(255, 64, 64, 128), 2);
	zoxMorvaneSceneDebugSteps::Add(overlay, [] {
		// Puts the full range back, or later overlay commands would draw with the narrowed one.
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetDepthRange(0.0f, 1.0f);
		}
	});
}
