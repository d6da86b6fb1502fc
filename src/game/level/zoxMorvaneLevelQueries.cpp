// The level's group queries over its collision trees and group records:
// which group holds a point, the group box test, visibility between groups
// and to the players, and the sound distance between groups.
#include "game/level/zoxMorvaneLevel.h"

#include "game/level/zoxMorvaneLevelBSP.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxMorvaneBike.h"

#include <cmath>

namespace {

// The box test's margin beyond a group's half size.
constexpr float GROUP_BOX_MARGIN = 25.0f;

// A group without a mask fails the mask's own assertion and answers false.
bool MaskHas(const levelGroup_s& group, uint32_t bit) {
	return group.visibilityMask.Test(bit);
}

// Whether the bike of a player active in play is in a group of level that sees group.
bool BikeSeesGroup(const zoxMorvaneLevel& level, const zoxMorvaneBike* bike, uint32_t group) {
	if (!bike) {
		return false;
	}
	// A bike not linked into this level (its group from another) sees nothing here.
	const uint32_t bikeGroup = bike->m_dwGroup;
	return bikeGroup < level.GroupCount() && MaskHas(level.Group(bikeGroup), group);
}

}

bool zoxMorvaneLevel::InsideGroup(const zoxVec3& p, uint32_t group) const {
	const levelGroup_s& g = m_groups[group];
	return std::fabs(p.x - g.center.x) <= g.halfSize.x + GROUP_BOX_MARGIN &&
		std::fabs(p.y - g.center.y) <= g.halfSize.y + GROUP_BOX_MARGIN &&
		std::fabs(p.z - g.center.z) <= g.halfSize.z + GROUP_BOX_MARGIN;
}

bool zoxMorvaneLevel::PlacementInside(const zoxVec3& p) const {
	// NaN fails every comparison: only a finite point gets past the radius test.
	if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) ||
		!(p.UnitSq() <= zoxActor::WORLD_RADIUS * zoxActor::WORLD_RADIUS)) {
		return false;
	}
	for (uint32_t g = 0; g < GroupCount(); ++g) {
		if (InsideGroup(p, g)) {
			return true;
		}
	}
	return false;
}

bool zoxMorvaneLevel::InsideBSP(const zoxVec3& p, int group) const {
	const uint32_t index = static_cast<uint32_t>(group);
	const uint64_t trees = m_bspHeader.trees.Length();
	if (!m_bspHeader.loaded || trees == 0) {
		return InsideGroup(p, index);
	}
	return m_bspHeader.trees[index % trees].nodes[0].PointInside(p);
}

uint32_t zoxMorvaneLevel::PointInGroup(const zoxVec3& p) const {
	for (uint64_t i = 0; i < m_groups.Length(); ++i) {
		if (InsideBSP(p, static_cast<int>(m_groups[i].groupIndex))) {
			return m_groups[i].groupIndex;
		}
	}
	return 0;
}

bool zoxMorvaneLevel::GroupsAreVisible(uint32_t a, uint32_t b) const {
	return MaskHas(m_groups[a], b);
}

bool zoxMorvaneLevel::GroupVisibleToAnyPlayer(uint32_t group) const {
	for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
		if (BikeSeesGroup(*this, zoxGame::cLocal->GetActiveBike(i), group)) {
			return true;
		}
	}
	return false;
}

bool zoxMorvaneLevel::GroupVisibleToAnyLocalPlayer(uint32_t group) const {
	for (int32_t i = 0; i < MAX_LOCALPLAYERS; ++i) {
		// A slot that is off still names the player it last had, who may now
		// play on another machine.
		if (zoxGame::cLocal->GetLocalPlayerActive(i) &&
			BikeSeesGroup(*this, zoxGame::cLocal->GetActiveBike(zoxGame::cLocal->GetClientPlayerID(i)), group)) {
			return true;
		}
	}
	return false;
}

float zoxMorvaneLevel::GetSoundDistance(uint32_t a, uint32_t b) const {
	return m_groups[a].soundDistances[b];
}
