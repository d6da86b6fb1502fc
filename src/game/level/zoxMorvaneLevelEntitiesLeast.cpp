// The least forms of the level's entity readers, until their own parts
// land: they read nothing, except the trigger file.
#include "game/level/zoxMorvaneLevel.h"

#include "game/level/zoxMorvanePickup.h"
#include "game/zoxGameLocal.h"
#include "network/zoxNetwork.h"

void zoxMorvaneLevelReaders::LoadTriggers(zoxMorvaneLevel& level, const zoxStr& path) {
	// The answer is not needed: a level runs with what its file gave.
	level.m_cTriggerMgr.LoadTriggers(path);
}
void zoxMorvaneLevelReaders::LoadText(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadMsgInfo(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadWater(zoxMorvaneLevel&, const zoxStr&, bool) {}
void zoxMorvaneLevelReaders::LoadCameras(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadPathNodes(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadPickups(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadRTLights(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadGoals(zoxMorvaneLevel&, const zoxStr&) {}

void zoxMorvaneRegenPoint::SetupRespawn() {
	if (m_nRegenType == 0 || m_nRegenType == 1) {
		m_nGenType = 0;
		m_pTriggerMod = nullptr;
		m_nState = STATE_EMPTY;
		m_fTimer = RESPAWN_TICKS;
	} else if (m_nRegenType == 2) {
		m_nGenType = 0;
		m_pTriggerMod = nullptr;
		m_nState = STATE_OCCUPIED;
		m_fTimer = 0.0f;
	}
}

void zoxMorvaneLevel::AddItemToRegenQueue(zoxMorvanePickup* pickup) {
	if (!pickup || !zoxNetwork::cNet->LocalSim() || zoxGame::cLocal->GetGameMode() == 0) {
		return;
	}
	zoxMorvanePickupRegenInfo record;
	record.m_pClass = const_cast<zoxRTTI*>(pickup->GetInfo());
	record.m_pInfo = pickup->m_pPickupInfo;
	m_regenQueue.Add(record);
}
