// The least form of the ray cast until the collision trees answer it: the
// level's groups count as their boxes, open space is their union, and a
// segment is stopped where it leaves every box. Path-node references travel
// as node indices of the loaded level.
#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"

#include <cmath>

namespace {

constexpr float INSIDE_TOLERANCE = 1.0e-3f;

bool Contains(const zoxBound& box, const zoxVec3& p) {
	return p.x >= box.m_vMin.x - INSIDE_TOLERANCE && p.x <= box.m_vMax.x + INSIDE_TOLERANCE &&
		p.y >= box.m_vMin.y - INSIDE_TOLERANCE && p.y <= box.m_vMax.y + INSIDE_TOLERANCE &&
		p.z >= box.m_vMin.z - INSIDE_TOLERANCE && p.z <= box.m_vMax.z + INSIDE_TOLERANCE;
}

// Where the segment start + delta * t leaves the box, as t.
float ExitFraction(const zoxBound& box, const zoxVec3& start, const zoxVec3& delta) {
	const float from[3] = {start.x, start.y, start.z};
	const float step[3] = {delta.x, delta.y, delta.z};
	const float low[3] = {box.m_vMin.x, box.m_vMin.y, box.m_vMin.z};
	const float high[3] = {box.m_vMax.x, box.m_vMax.y, box.m_vMax.z};
	float exit = 1.0e30f;
	for (int axis = 0; axis < 3; ++axis) {
		if (step[axis] > 0.0f) {
			exit = std::fmin(exit, (high[axis] - from[axis]) / step[axis]);
		} else if (step[axis] < 0.0f) {
			exit = std::fmin(exit, (low[axis] - from[axis]) / step[axis]);
		}
	}
	return exit;
}

}

bool zoxMorvaneRayCast::Trace(const zoxVec3& start, const zoxVec3& end, unsigned group,
	const zoxMorvaneObject* ignore, unsigned flags, weaponCollisionInfo_s* info) {
	m_pGeometry = nullptr;
	m_fFraction = 1.0f;
	m_vHitPoint = end;
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || level->GroupCount() == 0) {
		return false;
	}
	const zoxVec3 delta = end - start;
	float t = 0.0f;
	const levelGroup_s* last = nullptr;
	for (uint32_t step = 0; step <= level->GroupCount(); ++step) {
		const zoxVec3 point = start + delta * t;
		float furthest = t;
		const levelGroup_s* through = nullptr;
		for (uint32_t g = 0; g < level->GroupCount(); ++g) {
			const levelGroup_s& candidate = level->Group(g);
			if (!Contains(candidate.bounds, point)) {
				continue;
			}
			const float exit = ExitFraction(candidate.bounds, start, delta);
			if (exit > furthest) {
				furthest = exit;
				through = &candidate;
			}
		}
		if (!through) {
			// Outside every box, or at a face with no box beyond it.
			m_pGeometry = last ? last : &level->Group(group < level->GroupCount() ? group : 0);
			m_fFraction = t;
			m_vHitPoint = point;
			return true;
		}
		if (furthest >= 1.0f) {
			return false;
		}
		last = through;
		t = furthest;
	}
	m_pGeometry = last;
	m_fFraction = t;
	m_vHitPoint = start + delta * t;
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode*& node) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const int32_t index = level ? level->NodeIndex(node) : -1;
	archive.AddValue(index);
	return archive;
}

bool operator>>=(zoxMorvaneNode*& node, zoxArchive& archive) {
	int32_t index = -1;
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
