// The least form of the level until its files are read.
#include "game/level/zoxMorvaneLevel.h"

#include "game/zoxMorvaneObject.h"

zoxMorvaneLevel::zoxMorvaneLevel(uint32_t groupCount)
	: m_pGroups(new levelGroup_s[groupCount > 0 ? groupCount : 1]), m_dwGroupCount(groupCount > 0 ? groupCount : 1) {
	for (uint32_t group = 0; group < m_dwGroupCount; ++group) {
		m_pGroups[group].groupNumber = group;
		m_pGroups[group].reachedGroups.Add(group);
	}
}

zoxMorvaneLevel::~zoxMorvaneLevel() {
	// Objects outlive the level: they leave its lists first.
	for (uint32_t group = 0; group < m_dwGroupCount; ++group) {
		while (!m_pGroups[group].objects.IsListEmpty()) {
			m_pGroups[group].objects.NextNode()->Remove();
		}
	}
	delete[] m_pGroups;
}

bool zoxMorvaneLevel::GroupsAreVisible(uint32_t a, uint32_t b) const {
	if (a >= m_dwGroupCount || b >= m_dwGroupCount) {
		return false;
	}
	if (a == b) {
		return true;
	}
	for (uint32_t seen : m_pGroups[a].visibleGroups) {
		if (seen == b) {
			return true;
		}
	}
	return false;
}

float zoxMorvaneLevel::GetSoundDistance(uint32_t a, uint32_t b) const {
	if (a >= m_dwGroupCount || a == b) {
		return 0.0f;
	}
	const zoxArray<float>& distances = m_pGroups[a].soundDistances;
	return b < distances.Length() ? distances[b] : 0.0f;
}

bool zoxMorvaneLevel::InsideBSP(const zoxVec3& point, int32_t group) const {
	if (group < 0 || static_cast<uint32_t>(group) >= m_dwGroupCount) {
		return false;
	}
	const zoxBound& box = m_pGroups[group].bounds;
	return point.x >= box.m_vMin.x && point.x <= box.m_vMax.x && point.y >= box.m_vMin.y && point.y <= box.m_vMax.y &&
		point.z >= box.m_vMin.z && point.z <= box.m_vMax.z;
}

bool zoxMorvaneLevel::SegmentBlocked(const zoxVec3& start, const zoxVec3& end) const {
	for (const zoxBound& solid : m_solids) {
		if (solid.LineIntersect(start, end)) {
			return true;
		}
	}
	return false;
}
