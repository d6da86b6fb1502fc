// The least form of the bike until the flight model exists.
#include "game/zoxPuppet.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxGameLocal.h"
#include "game/zoxMorvaneDemo.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxPlayer.h"
#include "network/zoxNetwork.h"

ZOX_IMPLEMENT_CLASS(zoxPuppet, zoxMorvaneObject)

namespace {
constexpr uint32_t CHEAT_ALTMODELS = 0x100;

// The level's checks for the bike's move of this tick, from where the last
// tick left it: trigger areas, forces and teleporters. Without the flight
// model the bike moves only when put somewhere (bugitgo), so it takes the
// group that holds where it ended up.
void CheckLevelZones(zoxPuppet& bike) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || level->GroupCount() == 0 || bike.m_dwGroup >= level->GroupCount()) {
		return;
	}
	const zoxVec3 start = bike.m_vLastTickOrigin;
	const bool moved = bike.m_bHasLastTickOrigin;
	const uint32_t startGroup = bike.m_dwGroup;
	if (!level->InsideBSP(bike.m_vOrigin, static_cast<int>(bike.m_dwGroup))) {
		for (uint32_t group = 0; group < level->GroupCount(); ++group) {
			if (level->InsideBSP(bike.m_vOrigin, static_cast<int>(group))) {
				bike.SetAndLinkGroup(group);
				break;
			}
		}
	}
	if (moved) {
		const zoxVec3 end = bike.m_vOrigin;
		level->TriggerAreaPlayerCheck(start, end, bike.m_dwGroup);
		level->Group(bike.m_dwGroup).visited = true;
		zoxVec3 push(0.0f, 0.0f, 0.0f);
		float scalar = 0.0f;
		if (level->CheckExternalForceArea(start, end, bike.m_dwGroup, push, scalar)) {
			bike.m_vVelocity += push;
		}
		if (scalar < 0.0f && bike.m_pPlayer) {
			bike.m_pPlayer->GiveShield(-scalar);
		} else if (scalar > 0.0f) {
			const float length = push.Unit();
			zoxVec3 direction = push;
			direction.Normalize();
			bike.OnDamage(nullptr, scalar, start, direction, length);
		}
		level->CheckTeleportArea(&bike, start, startGroup);
	}
	bike.m_vLastTickOrigin = bike.m_vOrigin;
	bike.m_bHasLastTickOrigin = true;
}

void RunViewShake(zoxPuppet& bike) {
	if (bike.m_fViewShakeTime > 0.0f) {
		bike.m_fViewShakeTime -= 1.0f;
		bike.m_fViewShakeStrength *= 0.95f;
	}
}
}

bool zoxPuppet::NetworkControlled() {
	return zoxNetwork::cNet->IsNetgame();
}

void zoxPuppet::Tick() {
	if (m_pPlayer) {
		zoxMorvaneGame::Demo()->ProcessPlayerCmd(m_pPlayer->m_cmd);
	}
	CheckLevelZones(*this);
	RunViewShake(*this);
	zoxMorvaneObject::Tick();
}

void zoxPuppet::LoadSkinModel() {
	m_bAltModel = (zoxGame::cLocal->GetCheatFlags() & CHEAT_ALTMODELS) != 0;
	m_iSkinLoads += 1;
}
