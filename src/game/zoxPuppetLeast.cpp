// The least form of the bike until the flight model exists.
#include "game/zoxPuppet.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePickup.h"
#include "game/zoxGameLocal.h"
#include "game/zoxMorvaneCollision.h"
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
	if (!m_bPickupCheckStarted) {
		m_vPickupCheckFrom = m_vOrigin;
		m_dwPickupCheckGroup = m_dwGroup;
		m_bPickupCheckStarted = true;
	}
	CheckPickups(m_vPickupCheckFrom, m_dwPickupCheckGroup);
	m_vPickupCheckFrom = m_vOrigin;
	m_dwPickupCheckGroup = m_dwGroup;
}

void zoxPuppet::SetStealth(float ticks) {
	m_fStealthTime = ticks > 0.0f ? ticks : DEFAULT_EFFECT_TICKS;
	m_dwShipFlags |= OBJFLAG_STEALTH;
}

void zoxPuppet::SetInvul(float ticks) {
	m_fInvulTime = ticks > 0.0f ? ticks : DEFAULT_EFFECT_TICKS;
	m_dwShipFlags |= OBJFLAG_INVULNERABLE;
}

void zoxPuppet::CheckPickups(const zoxVec3& from, uint32_t fromGroup) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!m_pPlayer || !m_bInPlay || !level || m_dwGroup >= level->GroupCount() || !zoxNetwork::cNet->LocalSim()) {
		return;
	}
	const zoxVec3 to = m_vOrigin;
	const zoxVec3 move = to - from;
	const float moveSq = move.UnitSq();
	bool rayChecked = false;
	// Taking a pickup unlinks nothing until its next tick, so the walk is safe.
	for (zoxLinklist<zoxMorvaneObject>* node = level->Group(m_dwGroup).objects.NextNode();
		 node && node != &level->Group(m_dwGroup).objects; node = node->NextNode()) {
		zoxMorvaneObject* object = node->Owner();
		if (!object || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
		if (pickup->m_state != zoxMorvanePickup::STATE_PRESENT || pickup->m_bTaken ||
			(pickup->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
			continue;
		}
		// The point of the move nearest the pickup.
		const zoxVec3 offset = pickup->m_vOrigin - from;
		float along = moveSq > 0.0f ? offset.Dot(move) / moveSq : 0.0f;
		along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
		const zoxVec3 nearest = from + move * along;
		if ((pickup->m_vOrigin - nearest).UnitSq() > PICKUP_REACH * PICKUP_REACH) {
			continue;
		}
		if (!rayChecked) {
			zoxMorvaneRayCast cast;
			if (moveSq > 0.0f && cast.Trace(from, to, fromGroup, this, 0, nullptr)) {
				return;
			}
			rayChecked = true;
		}
		pickup->OnPickup(m_pPlayer);
	}
}

void zoxPuppet::LoadSkinModel() {
	m_bAltModel = (zoxGame::cLocal->GetCheatFlags() & CHEAT_ALTMODELS) != 0;
	m_iSkinLoads += 1;
}

void zoxPuppet::InitTransientData() {
	zoxMorvaneObject::InitTransientData();
	if ((m_dwFlags & FLAG_RESTORED) != 0 && m_pPlayer) {
		m_pPlayer->m_checkpointStatus.SetCurrentCheckpoint(0);
	}
}
