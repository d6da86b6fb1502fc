// The level's group queries over its collision trees and group records:
// which group holds a point, the group box test, visibility between groups
// and to the players, and the sound distance between groups.
#include "game/level/zoxMorvaneLevel.h"

#include "game/level/zoxMorvaneLevelBSP.h"
#include "game/zoxGameLocal.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"

#include <cmath>

namespace {

// The box test's margin beyond a group's half size.
constexpr float GROUP_BOX_MARGIN = 25.0f;

// A group without a mask fails the mask's own assertion and answers false.
bool MaskHas(const levelGroup_s& group, uint32_t bit) {
	return group.visibilityMask.Test(bit);
}

}

bool zoxMorvaneLevel::InsideGroup(const zoxVec3& p, uint32_t group) const {
	const levelGroup_s& g = m_groups[group];
	return std::fabs(p.x - g.center.x) <= g.halfSize.x + GROUP_BOX_MARGIN &&
		std::fabs(p.y - g.center.y) <= g.halfSize.y + GROUP_BOX_MARGIN &&
		std::fabs(p.z - g.center.z) <= g.halfSize.z + GROUP_BOX_MARGIN;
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
		const zoxPlayer* player = zoxGame::cLocal->GetPlayer(i);
		if (!player || !player->m_pPuppet || player->m_iState != zoxPlayer::STATE_ACTIVE) {
			continue;
		}
		if (MaskHas(m_groups[player->m_pPuppet->m_dwGroup], group)) {
			return true;
		}
	}
	return false;
}

bool zoxMorvaneLevel::GroupVisibleToAnyLocalPlayer(uint32_t group) const {
	for (int32_t i = 0; i < MAX_LOCALPLAYERS; ++i) {
		const zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(i);
		if (!player || !player->m_pPuppet || player->m_iState != zoxPlayer::STATE_ACTIVE) {
			continue;
		}
		if (MaskHas(m_groups[player->m_pPuppet->m_dwGroup], group)) {
			return true;
		}
	}
	return false;
}

float zoxMorvaneLevel::GetSoundDistance(uint32_t a, uint32_t b) const {
	return m_groups[a].soundDistances[b];
}
