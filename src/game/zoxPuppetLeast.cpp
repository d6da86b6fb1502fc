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
}

bool zoxPuppet::NetworkControlled() {
	return zoxNetwork::cNet->IsNetgame();
}

void zoxPuppet::Tick() {
	if (m_pPlayer) {
		zoxMorvaneGame::Demo()->ProcessPlayerCmd(m_pPlayer->m_cmd);
	}
	zoxMorvaneObject::Tick();
	TouchWater();
}

void zoxPuppet::TouchWater() {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	// This tick's movement splashes the surfaces it crosses, by its speed.
	zoxVec3 hit;
	level->CollideWater(m_vOrigin - m_vVelocity, m_vVelocity, m_dwGroup, hit, m_vVelocity.Unit());
	float damage = 0.0f;
	if (!level->InWater(m_vOrigin, m_dwGroup, &damage)) {
		return;
	}
	if (damage > 0.0f) {
		OnDamage(nullptr, damage, m_vOrigin, zoxVec3(), 0.0f);
	} else if (damage < 0.0f) {
		// Healing water gives shield, up to the bike's maximum when it has one.
		m_fShield -= damage;
		if (MaxShield() > 0.0f && m_fShield > MaxShield()) {
			m_fShield = MaxShield();
		}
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
