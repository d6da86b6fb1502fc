// Pickup regeneration points and the level's regeneration queue.
#include "game/level/zoxMorvaneRegenPoint.h"

#include "framework/zoxQueue.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePickup.h"
#include "game/zoxGameLocal.h"
#include "game/zoxPickupDefinitions.h"
#include "network/zoxNetwork.h"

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

void zoxMorvaneLevel::KillPickupActorsOfType(uint32_t type) {
	// Gathered first: removing while walking would break the walk.
	static zoxQueue<zoxMorvanePickup*> pPickupsToDeleteQueue;
	zoxMorvanePickup* pickup = nullptr;
	while (pPickupsToDeleteQueue.Release(pickup)) {
	}
	zoxLinklist<zoxGameObject>& list = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		zoxMorvanePickup* candidate = static_cast<zoxMorvanePickup*>(object);
		if (candidate->m_pPickupInfo && static_cast<uint32_t>(candidate->m_pPickupInfo->number) == type) {
			pPickupsToDeleteQueue.Insert(candidate);
		}
	}
	while (pPickupsToDeleteQueue.Release(pickup)) {
		pickup->Remove();
	}
}
