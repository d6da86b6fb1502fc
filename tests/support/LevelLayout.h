#pragma once
// Levels built in code for the game's tests and benchmarks: groups given as
// boxes in engine axes, each seeing only itself until told otherwise, as
// the geometry reader would leave them. They have no collision trees, so
// ray casts over them hit nothing; CollisionLevels.h adds trees.
#include "game/level/zoxMorvaneLevel.h"

#include <cmath>
#include <vector>

namespace LevelLayout {

inline void SetBox(levelGroup_s& group, const zoxBound& box) {
	group.bounds = box;
	group.center = (box.m_vMin + box.m_vMax) * 0.5f;
	group.halfSize = (box.m_vMax - box.m_vMin) * 0.5f;
}

inline void RebuildTables(zoxMorvaneLevel& level, const std::vector<std::vector<uint16_t>>& visible) {
	const uint32_t count = level.GroupCount();
	for (uint32_t g = 0; g < count; ++g) {
		levelGroup_s& group = level.Group(g);
		group.visibleGroups.Init(visible[g].size());
		group.visibleGroupPtrs.Init(visible[g].size());
		group.visibilityMask.Allocate(count);
		group.visibilityMask.Set(g);
		for (size_t i = 0; i < visible[g].size(); ++i) {
			group.visibleGroups[i] = visible[g][i];
			group.visibleGroupPtrs[i] = &level.Group(visible[g][i]);
			group.visibilityMask.Set(visible[g][i]);
		}
		group.soundDistances.Init(count);
		for (uint32_t h = 0; h < count; ++h) {
			const zoxVec3 delta = group.center - level.Group(h).center;
			group.soundDistances[h] = group.visibilityMask.Test(h) ? 0.0f : std::sqrt(delta.Dot(delta));
		}
	}
}

// The groups' visible lists, read back from the level.
inline std::vector<std::vector<uint16_t>> VisibleLists(zoxMorvaneLevel& level) {
	std::vector<std::vector<uint16_t>> lists(level.GroupCount());
	for (uint32_t g = 0; g < level.GroupCount(); ++g) {
		for (uint64_t i = 0; i < level.Group(g).visibleGroups.Length(); ++i) {
			lists[g].push_back(level.Group(g).visibleGroups[i]);
		}
	}
	return lists;
}

// Replaces the groups with one per box; each sees itself.
inline void Build(zoxMorvaneLevel& level, const std::vector<zoxBound>& boxes) {
	level.m_groups.Init(boxes.size());
	std::vector<std::vector<uint16_t>> visible(boxes.size());
	for (uint32_t g = 0; g < boxes.size(); ++g) {
		level.Group(g).groupIndex = g;
		level.Group(g).upVector = zoxVec3(0.0f, 0.0f, 1.0f);
		SetBox(level.Group(g), boxes[g]);
		visible[g].push_back(static_cast<uint16_t>(g));
	}
	RebuildTables(level, visible);
}

// Count cubes of 2000 units side by side along x.
inline void BuildRow(zoxMorvaneLevel& level, uint32_t count) {
	std::vector<zoxBound> boxes;
	for (uint32_t g = 0; g < count; ++g) {
		const float x = 2000.0f * static_cast<float>(g);
		boxes.push_back(zoxBound(x - 1000.0f, -1000.0f, -1000.0f, x + 1000.0f, 1000.0f, 1000.0f));
	}
	Build(level, boxes);
}

// Adds b to a's visible list (and a to b's when both ways).
inline void SeeFrom(zoxMorvaneLevel& level, uint32_t a, uint32_t b, bool bothWays = false) {
	std::vector<std::vector<uint16_t>> visible = VisibleLists(level);
	visible[a].push_back(static_cast<uint16_t>(b));
	if (bothWays) {
		visible[b].push_back(static_cast<uint16_t>(a));
	}
	RebuildTables(level, visible);
}

inline void SetVisible(zoxMorvaneLevel& level, uint32_t a, uint32_t b) {
	SeeFrom(level, a, b, true);
}

// A portal out of from into to, over box.
inline void AddPortal(zoxMorvaneLevel& level, uint32_t from, uint32_t to, const zoxBound& box) {
	levelGroup_s& group = level.Group(from);
	const uint64_t count = group.portals.Length();
	std::vector<std::pair<uint16_t, zoxBound>> kept;
	for (uint64_t i = 0; i < count; ++i) {
		kept.emplace_back(group.portals[i].root.group, group.portals[i].bounds);
	}
	kept.emplace_back(static_cast<uint16_t>(to), box);
	group.portals.Init(kept.size());
	for (size_t i = 0; i < kept.size(); ++i) {
		group.portals[i].root.group = kept[i].first;
		group.portals[i].root.portal = &group.portals[i];
		group.portals[i].bounds = kept[i].second;
	}
}

}
