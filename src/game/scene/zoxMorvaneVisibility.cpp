/*
 * Finds the level groups a view can see by flooding outwards from the eye's group through portals,
 * and keeps a screen rectangle for each. A scan first clears the old records, then sets up an
 * index table and a queue in frame memory, and finally adds or widens records as portals let more
 * of the screen through. Later queries read those records, through the table where there is one,
 * to answer visibility and to build scissor rectangles. The debug drawing replays the same records
 * as wireframe, either at once or as render commands. Records and table are valid only for the
 * frame of their scan.
 */
#include "game/scene/zoxMorvaneVisibility.h"
#include "game/framework/zoxCheatFlags.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "geometry/zoxBound.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxColorTexture.h"
#include "renderer/zoxGlobalTexturePtr.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>

zoxGlobalTexturePtr<zoxColorTexture<128, 0, 0>> g_cVisibilityClippedTexture("_visClipRed");
zoxGlobalTexturePtr<zoxColorTexture<0, 128, 0>> g_cVisibilityVisibleTexture("_visVisibleGreen");

namespace {

zoxShader g_cVisibilityShader("progs/mxworld_nocolor");

// The game's wireframe cheat.

// A portal the scan may look through from the group it is handling.
struct candidate_s {
	const portal_s* portal;
	zoxBound box;
	// Mean signed distance of the eye from the portal's planes, the key by which candidates are
	// sorted.
	float distance;
	zoxClipScreenRect rect;
};

// The frame arena when the render-command list is up.
template <typename T>
T* FrameArray(uint32_t count) {
	// A count of 0 still asks for one element. The memory comes back raw, with no constructor run,
	// so callers must write each element before reading it.
	return static_cast<T*>(zoxRender::cCommands->AllocateFromFrameData(sizeof(T) * (count ? count : 1)));
}

zoxClipScreenRect WholeWindow(float width, float height) {
	zoxClipScreenRect rect;
	rect.x1 = 0.0f;
	rect.y1 = 0.0f;
	rect.x2 = width;
	rect.y2 = height;
	rect.viewWidth = width;
	rect.viewHeight = height;
	return rect;
}

// Touching edges overlap.
bool Overlap(const zoxClipScreenRect& a, const zoxClipScreenRect& b) {
	return !(a.x1 > b.x2 || b.x1 > a.x2 || a.y1 > b.y2 || b.y1 > a.y2);
}

void Include(zoxClipScreenRect& into, const zoxClipScreenRect& rect) {
	into.x1 = std::min(into.x1, rect.x1);
	into.y1 = std::min(into.y1, rect.y1);
	into.x2 = std::max(into.x2, rect.x2);
	into.y2 = std::max(into.y2, rect.y2);
}

float MeanPlaneDistance(const portal_s& portal, const zoxVec3& eye) {
	const uint64_t count = portal.polys.Length();
	// A portal without polygons counts as distance 0, which is above PORTAL_BEHIND_LIMIT, so it is
	// not rejected for lying behind the eye.
	if (count == 0) {
		return 0.0f;
	}
	float sum = 0.0f;
	for (uint64_t i = 0; i < count; ++i) {
		sum += portal.polys[i].plane.Distance(eye);
	}
	// Distances of -10 and -20 give -15, which still passes the limit of -16; -10 and -30 give
	// -20, and the portal is skipped.
	return sum / static_cast<float>(count);
}

zoxBound PortalBox(const portal_s& portal) {
	zoxBound box;
	for (uint64_t i = 0; i < portal.points.Length(); ++i) {
		box.AddPoint(portal.points[i]);
	}
	return box;
}

// Overlap allowing equality on every axis.
bool BoundsTouch(const zoxBound& a, const zoxBound& b) {
	return a.m_vMin.x <= b.m_vMax.x && b.m_vMin.x <= a.m_vMax.x && a.m_vMin.y <= b.m_vMax.y &&
		   b.m_vMin.y <= a.m_vMax.y && a.m_vMin.z <= b.m_vMax.z && b.m_vMin.z <= a.m_vMax.z;
}

// The start group the eye really stands in: a portal tree of the start
// group that holds an eye strictly behind its plane names it.
uint32_t ResolveStartGroup(const zoxMorvaneLevel& level, const zoxVec3& eye, uint32_t start) {
	// The given start stands when its own BSP holds the eye, or when there is no portal data to
	// correct it with.
	if (level.InsideBSP(eye, static_cast<int>(start)) || !level.m_portalHeader.loaded ||
		start >= level.m_portalHeader.groups.Length()) {
		return start;
	}
	uint32_t result = start;
	const bspPortalGroup_s& portals = level.m_portalHeader.groups[start];
	for (uint64_t i = 0; i < portals.portals.Length(); ++i) {
		const bspPortal_t& entry = portals.portals[i];
		// The node count is tested before node 0 is read. The loop doesn't stop at a match, so the
		// last matching portal decides.
		if (entry.plane.Distance(eye) < 0.0f && entry.tree.nodes.Length() > 0 && entry.tree.nodes[0].PointInside(eye) &&
			entry.destination != start && entry.destination < level.GroupCount()) {
			result = entry.destination;
		}
	}
	return result;
}

}

zoxMorvaneVisibility::visibleGroup_s* zoxMorvaneVisibility::AddVisibleGroup(levelGroup_s* group,
	const zoxClipScreenRect& rect) {
	visibleGroup_s* record = visibleGroups.GetNewItem();
	record->group = group;
	record->rect = rect;
	record->pending = 0;
	// The table remembers one record per group: adding a group again points it at the newer
	// record, while the older one stays in the list.
	if (m_pByGroup && group) {
		if (group->groupIndex < m_dwByGroupCount) {
			m_pByGroup[group->groupIndex] = record;
		} else {
			// A group the table does not cover: searched from now on.
			m_pByGroup = nullptr;
			m_dwByGroupCount = 0;
		}
	}
	return record;
}

void zoxMorvaneVisibility::Clear() {
	visibleGroups.Empty();
	m_pByGroup = nullptr;
	m_dwByGroupCount = 0;
}

zoxMorvaneVisibility::visibleGroup_s* zoxMorvaneVisibility::FindVisibleGroup(uint32_t group) const {
	if (m_pByGroup) {
		// With a table the answer is a single lookup, and a null slot means the scan never reached
		// the group. An index past the table is simply not visible.
		return group < m_dwByGroupCount ? m_pByGroup[group] : nullptr;
	}
	for (list_t::node_t* node = visibleGroups.GetHead(); node; node = node->pNext) {
		visibleGroup_s* record = node->Get();
		if (record->group && record->group->groupIndex == group) {
			return record;
		}
	}
	return nullptr;
}

uint32_t zoxMorvaneVisibility::VisibleCount() const {
	uint32_t count = 0;
	for (list_t::node_t* node = visibleGroups.GetHead(); node; node = node->pNext) {
		++count;
	}
	return count;
}

void zoxMorvaneVisibility::ScanGroups(const zoxRenderView& view, uint16_t startGroup) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		Clear();
		return;
	}
	float width = view.m_fWidth;
	float height = view.m_fHeight;
	// The application's window size wins when it is known and positive; otherwise the view's own
	// size defines the pixels of the rectangles.
	if (zoxPlatform::cApp && zoxPlatform::cApp->m_iWidth > 0 && zoxPlatform::cApp->m_iHeight > 0) {
		width = static_cast<float>(zoxPlatform::cApp->m_iWidth);
		height = static_cast<float>(zoxPlatform::cApp->m_iHeight);
	}
	ScanGroups(*level, view, startGroup, width, height);
}

void zoxMorvaneVisibility::ScanGroups(zoxMorvaneLevel& level, const zoxRenderView& view, uint16_t startGroup,
	float width, float height) {
	// Must come first: the old table points into an earlier frame's memory, and AddVisibleGroup
	// would write to it.
	Clear();
	windowWidth = width;
	windowHeight = height;
	const uint32_t groupCount = level.GroupCount();
	if (groupCount == 0) {
		return;
	}
	visibleGroup_s** byGroup = FrameArray<visibleGroup_s*>(groupCount);
	// Frame memory isn't zeroed, and FindVisibleGroup takes any non-null slot for a record.
	for (uint32_t g = 0; g < groupCount; ++g) {
		byGroup[g] = nullptr;
	}
	m_pByGroup = byGroup;
	m_dwByGroupCount = groupCount;
	const zoxClipScreenRect window = WholeWindow(width, height);
	// Every group gets the full window and neither portals nor the start group are looked at, so
	// nothing is queued.
	if (seeAll) {
		for (uint32_t g = 0; g < groupCount; ++g) {
			AddVisibleGroup(&level.Group(g), window);
			level.Group(g).inView = true;
		}
		return;
	}

	const zoxVec3& eye = view.m_vOrigin;
	// A start index outside the level falls back to group 0 before the eye's position is used to
	// correct it.
	const uint32_t start = ResolveStartGroup(level, eye, startGroup < groupCount ? startGroup : 0);
	visibleGroup_s* seed = AddVisibleGroup(&level.Group(start), window);
	// Matches the seed's slot in the queue; a pending count of 0 would make the loop skip it and
	// see nothing beyond the start group.
	seed->pending = 1;
	level.Group(start).inView = true;

	visibleGroup_s** queue = FrameArray<visibleGroup_s*>(groupCount);
	queue[0] = seed;
	uint32_t queued = 1;
	uint32_t taken = 0;
	candidate_s* candidates = nullptr;
	uint32_t candidateRoom = 0;

	while (taken < queued) {
		visibleGroup_s* current = queue[taken++];
		if (current->pending < 1) {
			continue;
		}
		--current->pending;
		const levelGroup_s& group = *current->group;
		const uint32_t portalCount = static_cast<uint32_t>(group.portals.Length());
		// The candidate array is reused from group to group and replaced only when a group has
		// more portals than it holds. The smaller array is left to the frame arena.
		if (portalCount > candidateRoom) {
			candidates = FrameArray<candidate_s>(portalCount);
			candidateRoom = portalCount;
		}
		uint32_t found = 0;
		for (uint32_t p = 0; p < portalCount && found < groupCount; ++p) {
			const portal_s& portal = group.portals[p];
			const float distance = MeanPlaneDistance(portal, eye);
			// Slightly negative distances are let through, so a portal isn't lost while the eye is
			// just passing its plane.
			if (distance < PORTAL_BEHIND_LIMIT) {
				continue;
			}
			const zoxBound box = PortalBox(portal);
			if (!view.TestBoundingBox(box)) {
				continue;
			}
			candidate_s& candidate = candidates[found++];
			candidate.portal = &portal;
			candidate.box = box;
			candidate.distance = distance;
			candidate.rect = zoxClipScreenRect();
			candidate.rect.viewWidth = width;
			candidate.rect.viewHeight = height;
			candidate.rect.ClipToBounds(view, box, view.m_fWidth, view.m_fHeight);
		}
		// Nearest portals go first, which matters because queue slots are limited: the close
		// openings get them before the far ones.
		std::sort(candidates, candidates + found,
			[](const candidate_s& a, const candidate_s& b) { return a.distance < b.distance; });

		for (uint32_t c = 0; c < found; ++c) {
			const candidate_s& candidate = candidates[c];
			const uint32_t dest = candidate.portal->root.group;
			// The visibility mask is always asked from the start group, not from the group being
			// handled, so a long portal chain can't reach a group the start group doesn't see.
			if (dest == start || dest >= groupCount || !level.GroupsAreVisible(start, dest)) {
				continue;
			}
			if (!Overlap(candidate.rect, current->rect)) {
				continue;
			}
			// What is seen through the portal is its rectangle cut to the opening already looked
			// through: a portal spanning x 100 to 300 in an opening from 200 to 500 leaves 200 to
			// 300.
			zoxClipScreenRect cut = candidate.rect;
			cut.x1 = std::max(cut.x1, current->rect.x1);
			cut.y1 = std::max(cut.y1, current->rect.y1);
			cut.x2 = std::min(cut.x2, current->rect.x2);
			cut.y2 = std::min(cut.y2, current->rect.y2);

			visibleGroup_s* record = FindVisibleGroup(dest);
			if (record == current) {
				record = nullptr;
			}
			zoxClipScreenRect grown = record ? record->rect : zoxClipScreenRect();
			const zoxClipScreenRect old = grown;
			Include(grown, cut);
			// Only growth leads to another visit, which keeps portal loops from cycling. With an
			// old span of 200 to 300, a cut of 250 to 350 widens it to 350 and queues the group; a
			// cut of 220 to 280 changes nothing and is dropped.
			const bool wider = old.IsEmpty() || cut.x1 < old.x1 || cut.y1 < old.y1 || cut.x2 > old.x2 || cut.y2 > old.y2;
			if (!wider) {
				continue;
			}
			if (!record) {
				zoxClipScreenRect empty;
				empty.viewWidth = width;
				empty.viewHeight = height;
				record = AddVisibleGroup(&level.Group(dest), empty);
				level.Group(dest).inView = true;
			}
			// Just the four edges are copied, so the window size stored in the record stays as it
			// was set when the record was added.
			record->rect.x1 = grown.x1;
			record->rect.y1 = grown.y1;
			record->rect.x2 = grown.x2;
			record->rect.y2 = grown.y2;
			// With the queue full, the record keeps its wider rectangle but isn't visited again
			// for it, and the remaining candidates of this group are given up.
			if (queued >= groupCount) {
				break;
			}
			queue[queued++] = record;
			++record->pending;
		}
	}

	for (list_t::node_t* node = visibleGroups.GetHead(); node; node = node->pNext) {
		visibleGroup_s* record = node->Get();
		// A record left without a usable rectangle gets the whole window, so its group is drawn
		// uncut rather than clipped away.
		if (record->rect.IsEmpty()) {
			record->rect = window;
		}
	}
}

zoxClipScreenRect zoxMorvaneVisibility::GenerateClipRectFromVisibleGroups(const zoxBound& bound, uint32_t group) const {
	zoxClipScreenRect result;
	result.viewWidth = windowWidth;
	result.viewHeight = windowHeight;
	const visibleGroup_s* own = FindVisibleGroup(group);
	if (!own) {
		return result;
	}
	// Only the edges are taken over; the window size was set above from the last scan.
	result.x1 = own->rect.x1;
	result.y1 = own->rect.y1;
	result.x2 = own->rect.x2;
	result.y2 = own->rect.y2;
	// Portals of all visible groups are tested, not just those of the given group, since a large
	// bound may reach into several. The result is one box around all parts: 0 to 200 joined with
	// 150 to 400 gives 0 to 400.
	for (list_t::node_t* node = visibleGroups.GetHead(); node; node = node->pNext) {
		const levelGroup_s* seen = node->Get()->group;
		if (!seen) {
			continue;
		}
		for (uint64_t p = 0; p < seen->portals.Length(); ++p) {
			const portal_s& portal = seen->portals[p];
			if (!BoundsTouch(portal.bounds, bound)) {
				continue;
			}
			if (const visibleGroup_s* beyond = FindVisibleGroup(portal.root.group)) {
				Include(result, beyond->rect);
			}
		}
	}
	return result;
}

namespace {

// Every section of the group's geometry, with whatever texture is bound.
void DrawGroupSections(const levelGroup_s& group) {
	zoxRHIState* state = zoxRHI::cState;
	const zoxMorvaneLevelRenderResource* resource = group.renderResource.Get();
	// A group whose buffers aren't there yet is skipped as a whole, since its sections only hold
	// index ranges into them.
	if (!state || !resource || !resource->vertexBuffer.IsValid() || !resource->indexBuffer.IsValid()) {
		return;
	}
	for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
		const textureGroup_s& list = group.texGroupList[j];
		for (uint64_t s = 0; s < list.sections.Length(); ++s) {
			const groupSection_s& section = list.sections[s];
			if (section.indexCount == 0) {
				continue;
			}
			state->DrawIndexedGeometry(RGT_TRIANGLES, resource->vertexBuffer.Get(), resource->indexBuffer.Get(),
				zoxMorvaneMXRenderResource::g_vertexLayout, 4, section.indexCount, section.firstIndex);
		}
	}
}

void BindTexture(zoxTextureRenderResource* texture) {
	if (texture) {
		texture->Bind();
	}
}

}

// The closures may run later as commands, so they capture matrices and rectangles by value. Level
// groups are captured as pointers, so the level must still be loaded when the commands run.
void zoxMorvaneVisibility::DebugDrawVisibility(const zoxRenderView& view) const {
	zoxRenderCommandList* commands = zoxRender::cCommands;
	const bool wireframeCheat = zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & CHEAT_WIREFRAME) != 0;
	const zoxMatrix projection = view.m_current.projection;
	const zoxMatrix modelView = view.m_current.modelView;
	// Each step at once on the main thread, or as its own command.
	const auto step = [commands](auto&& closure) {
		if (commands) {
			commands->AddCommand(closure);
		} else {
			closure();
		}
	};

	// The outlines are given in window pixels, so the orthographic setup has to come before them;
	// the view's matrices follow only afterwards.
	step([] {
		if (zoxRHI::cShaders) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		BindTexture(zoxRender::g_cWhiteTexture.Get());
		if (zoxRHI::cState) {
			zoxRHI::cState->SetScissorRectState(true);
		}
		zoxRenderUtils::SetOrtho();
	});
	if (!wireframeCheat) {
		// The rectangles, in window pixels.
		for (list_t::node_t* node = visibleGroups.GetHead(); node; node = node->pNext) {
			const zoxClipScreenRect rect = node->Get()->rect;
			step([rect] {
				zoxBatchedVertices* batch = zoxRender::cVertexBatch;
				if (!batch) {
					return;
				}
				const zoxColor cyan = zoxColor::cyan;
				batch->AddLine(rect.x1, rect.y1, 0.0f, rect.x2, rect.y1, 0.0f, cyan);
				batch->AddLine(rect.x2, rect.y1, 0.0f, rect.x2, rect.y2, 0.0f, cyan);
				batch->AddLine(rect.x2, rect.y2, 0.0f, rect.x1, rect.y2, 0.0f, cyan);
				batch->AddLine(rect.x1, rect.y2, 0.0f, rect.x1, rect.y1, 0.0f, cyan);
				batch->DrawLineElements();
			});
		}
	}
	step([projection, modelView] {
		zoxRHIShader* program = g_cVisibilityShader.GetProgram();
		// If the program is absent or can't be bound, the default shaders draw the groups instead,
		// so the wireframe still appears.
		if (!program || program->LinkFailed() || !program->Bind()) {
			if (zoxRHI::cShaders) {
				zoxRHI::cShaders->SetDefaultShaders();
			}
		} else {
			program->SetUniform("uDiffuse", 0);
		}
		zoxRenderUtils::SetProjectionMatrix(projection);
		zoxRenderUtils::SetModelViewMatrix(modelView);
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetActiveTexture(0);
			state->SetCull(true);
			state->SetDepth(true);
			state->SetCullType(RCT_BACK);
			state->SetScissorRectState(true);
			state->SetPolyMode(RPM_LINE);
		}
	});
	for (list_t::node_t* node = visibleGroups.GetHead(); node; node = node->pNext) {
		const visibleGroup_s* record = node->Get();
		if (!record->group) {
			continue;
		}
		const levelGroup_s* group = record->group;
		const zoxClipScreenRect rect = record->rect;
		step([group, rect] {
			zoxRHIState* state = zoxRHI::cState;
			if (!state) {
				return;
			}
			// The group is drawn twice: first unclipped in the clipped colour, then within its
			// rectangle in the visible colour. What stays in the first colour is the geometry the
			// rectangle cuts off.
			state->SetScissorRectState(false);
			BindTexture(g_cVisibilityClippedTexture.Get());
			DrawGroupSections(*group);
			state->SetScissorRectState(true);
			rect.SetRHIScissorRect();
			BindTexture(g_cVisibilityVisibleTexture.Get());
			DrawGroupSections(*group);
		});
	}
	// Line mode and the last group's scissor would otherwise carry over into whatever is drawn
	// next.
	step([] {
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetScissorRectState(false);
			state->SetPolyMode(RPM_FILL);
		}
	});
}
