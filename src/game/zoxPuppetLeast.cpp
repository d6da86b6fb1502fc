// The least form of the bike until the flight model exists.
#include "game/zoxPuppet.h"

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
