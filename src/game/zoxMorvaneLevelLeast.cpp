// The least form of the level until the level loader and collision exist.
#include "game/zoxMorvaneLevel.h"

#include "core/zoxArchive.h"
#include "game/zoxMorvaneGame.h"

#include <cmath>

void zoxMorvaneLevel::InitGroups(uint32_t count) {
	m_groups.Init(count);
	for (uint32_t i = 0; i < count; ++i) {
		m_groups[i].number = i;
	}
	m_visible.Empty();
	// One byte for each ordered pair, row by row: with 3 groups, the pair (1, 2) is at 1 * 3 + 2 =
	// 5.
	for (uint32_t i = 0; i < count * count; ++i) {
		m_visible.Add(0);
	}
	for (uint32_t i = 0; i < count; ++i) {
		m_visible[i * count + i] = 1;
	}
}

void zoxMorvaneLevel::SetGroupsVisible(uint32_t a, uint32_t b, bool visible) {
	const uint32_t count = GroupCount();
	if (a >= count || b >= count) {
		return;
	}
	// GroupsAreVisible reads one cell only, so both orders of the pair are written to keep sight
	// mutual.
	m_visible[a * count + b] = visible ? 1 : 0;
	m_visible[b * count + a] = visible ? 1 : 0;
}

void zoxMorvaneLevel::InitNodes(uint32_t count) {
	m_nodes.Init(count);
	m_bHasNodes = count > 0;
}

int32_t zoxMorvaneLevel::NodeIndex(const zoxMorvaneNode* node) const {
	if (!node || m_nodes.Length() == 0) {
		return -1;
	}
	// The nodes lie in one block, so a pointer's offset from the first is its index. The empty
	// case has to return earlier, as there is no first node.
	const zoxMorvaneNode* first = &m_nodes[0];
	if (node < first || node >= first + m_nodes.Length()) {
		return -1;
	}
	return static_cast<int32_t>(node - first);
}

bool zoxMorvaneLevel::GroupsAreVisible(unsigned a, unsigned b) const {
	const uint32_t count = GroupCount();
	return a < count && b < count && m_visible[a * count + b] != 0;
}

float zoxMorvaneLevel::GetSoundDistance(unsigned a, unsigned b) const {
	if (GroupsAreVisible(a, b)) {
		return 0.0f;
	}
	// GroupsAreVisible also answers false for numbers beyond the level, so they must be caught
	// here before the groups are indexed.
	if (a >= GroupCount() || b >= GroupCount()) {
		return 1.0e30f;
	}
	const zoxVec3 delta = m_groups[a].space.Center() - m_groups[b].space.Center();
	return std::sqrt(delta.Dot(delta));
}

bool zoxMorvaneLevel::InsideBSP(const zoxVec3& point, int group) const {
	if (group < 0 || static_cast<uint32_t>(group) >= GroupCount()) {
		return false;
	}
	const zoxBound& space = m_groups[static_cast<uint32_t>(group)].space;
	// Faces count as inside, so a point on a face shared by two groups is inside both.
	return point.x >= space.m_vMin.x && point.x <= space.m_vMax.x && point.y >= space.m_vMin.y &&
		point.y <= space.m_vMax.y && point.z >= space.m_vMin.z && point.z <= space.m_vMax.z;
}

namespace {

// The segment's entry fraction into the box (slab test); false when it misses.
bool SegmentEntersBox(const zoxVec3& start, const zoxVec3& end, const zoxBound& box, float& fraction) {
	// Starting from 0 and 1 limits the test to the segment itself; a start inside the box gives an
	// entry of 0.
	float enter = 0.0f;
	float leave = 1.0f;
	const float from[3] = {start.x, start.y, start.z};
	const float to[3] = {end.x, end.y, end.z};
	const float low[3] = {box.m_vMin.x, box.m_vMin.y, box.m_vMin.z};
	const float high[3] = {box.m_vMax.x, box.m_vMax.y, box.m_vMax.z};
	for (int axis = 0; axis < 3; ++axis) {
		const float delta = to[axis] - from[axis];
		// Parallel to this pair of faces: dividing by zero must be avoided, and the segment can
		// only miss if it starts outside them.
		if (delta == 0.0f) {
			if (from[axis] < low[axis] || from[axis] > high[axis]) {
				return false;
			}
			continue;
		}
		float t0 = (low[axis] - from[axis]) / delta;
		float t1 = (high[axis] - from[axis]) / delta;
		// Going down an axis meets the high face first. From 10 to 0 against 2..4, t0 = 0.8 and t1
		// = 0.6, swapped to enter at 0.6 and leave at 0.8.
		if (t0 > t1) {
			const float swap = t0;
			t0 = t1;
			t1 = swap;
		}
		enter = std::fmax(enter, t0);
		leave = std::fmin(leave, t1);
		if (enter > leave) {
			return false;
		}
	}
	fraction = enter;
	return true;
}

}

bool zoxMorvaneRayCast::Trace(const zoxVec3& start, const zoxVec3& end, unsigned group,
	const zoxMorvaneObject* ignore, unsigned flags, weaponCollisionInfo_s* info) {
	m_pGeometry = nullptr;
	m_fFraction = 1.0f;
	m_vHitPoint = end;
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return false;
	}
	// Walls belong to the level: the least form traces every group's solids.
	for (uint32_t g = 0; g < level->GroupCount(); ++g) {
		for (const zoxBound& solid : level->Group(g).solids) {
			float fraction = 1.0f;
			// m_fFraction holds the nearest hit so far. Being strict, the test keeps the first of
			// equal hits and ignores a solid entered only at the segment's very end.
			if (SegmentEntersBox(start, end, solid, fraction) && fraction < m_fFraction) {
				m_fFraction = fraction;
				m_pGeometry = &solid;
			}
		}
	}
	if (!m_pGeometry) {
		return false;
	}
	// From 10 to 0 with fraction 0.6 this gives 10 - 10 * 0.6 = 4, the face that was hit.
	m_vHitPoint = start + (end - start) * m_fFraction;
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode*& node) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const int32_t index = level ? level->NodeIndex(node) : -1;
	// Written even when there is no node, so that the reader always finds one value here.
	archive.AddValue(index);
	return archive;
}

bool operator>>=(zoxMorvaneNode*& node, zoxArchive& archive) {
	int32_t index = -1;
	// On failure node keeps its old value; true means only that an index was read, and node may
	// still be null.
	if (!archive.NextValue(index)) {
		return false;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// An index the loaded level does not have is no node, never a stray pointer.
	node = (level && index >= 0 && static_cast<uint32_t>(index) < level->NodeCount())
		? &level->Node(static_cast<uint32_t>(index))
		: nullptr;
	return true;
}
