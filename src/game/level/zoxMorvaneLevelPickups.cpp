// The level's pickups: loading them, shuffling them and bringing them back at their regeneration
// points.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxCvarManager.h"
#include "core/zoxObject.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneBike.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <random>
#include <vector>

namespace {

constexpr int PLAYER_SLOTS = 16;
constexpr int GAMEMODE_FLAG_CHASE = 2;
constexpr int GAMEMODE_BOUNTY = 3;
constexpr int GAMEMODE_TEAM_BOUNTY = 4;
constexpr uint32_t SHIP_FLAG_CARRIED = 0x80000;
// Between two placements from the queue (half a second).
constexpr float PLACEMENT_TICKS = 25.352114f;
// A queued item not of a point's own type waits for this many free points.
constexpr size_t MIN_OTHER_POINTS = 5;

// Without a network object this answers false, and then nothing is queued or regenerated.
bool PickupsSimulated() {
	return zoxNetwork::cNet && zoxNetwork::cNet->LocalSim();
}

// Answers 0 without a running game; the code below takes 0 as the mode without multiplayer rules,
// where pickups are neither shuffled nor queued.
int GameMode() {
	return zoxGame::cLocal ? zoxGame::cLocal->GetGameMode() : 0;
}

}

// Works in two passes: the first fills the points from the records, the second spawns their
// pickups or sets their waiting state. The old queue and points are dropped before the file is
// opened, so even a failed load leaves none of them. A missing file answers true, as a level may
// have no pickups.
bool zoxMorvaneLevel::LoadPickups(const zoxStr& path) {
	m_regenQueue.Remove(0, static_cast<uint32_t>(m_regenQueue.Length()));
	m_regenPoints.Empty();
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	zoxArray<zoxMorvanePickupFile::record_s> records;
	zoxStr error;
	const picResult_e result =
		zoxMorvanePickupFile::Read(data, static_cast<size_t>(size), path.c_str(), GroupCount(), records, error);
	zoxFree(data);
	if (result == PIC_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadPickups - Incompatible PIC file %s\n", path.c_str());
		return false;
	}
	if (result != PIC_OK) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadPickups - %s\n", error.c_str());
		return false;
	}
	const int mode = GameMode();
	m_regenPoints.Init(records.Length());
	// Points whose pickup this rule set leaves out (a flag outside flag
	// chase, a bounty outside the bounty games, a setting turned off): they
	// stay finished without a word, unlike a type with no definition.
	std::vector<bool> leftOut(records.Length(), false);
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const zoxMorvanePickupFile::record_s& record = records[i];
		m_regenPoints[i].Reset(new zoxMorvaneRegenPoint());
		zoxMorvaneRegenPoint& point = *m_regenPoints[i];
		point.m_nGenType = record.genType;
		point.m_nRegenType = record.regenType;
		point.m_fDelay = record.delay;
		point.m_fPickupLife = record.life;
		point.m_vOrigin = record.origin;
		point.m_nGroup = record.group;
		point.m_nPickupType = record.pickupType;
		point.m_nIndex = i;
		// A negative triggerMod in the record means that the point has no trigger mod.
		point.m_pTriggerMod = record.triggerMod >= 0 ? m_cTriggerMgr.Mod(static_cast<uint32_t>(record.triggerMod)) : nullptr;
		point.m_pInfo = zoxMorvaneGame::GetPickupInfo(static_cast<int32_t>(record.pickupType));
		if (!point.m_pInfo) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadPickups - %s: pickup point %u of %u: pickup type %u has no "
							  "definition\n",
				path.c_str(), i, records.Length(), record.pickupType);
			// The point keeps its slot, so m_nIndex still matches the record's place in the file,
			// but it is never registered for ticks.
			continue;
		}
		const pickupInfo_s& info = *point.m_pInfo;
		// Settings count only when the mode is not 0. A pickup that names no setting, or one that
		// is not found, stays in.
		const zoxCvar* setting = mode != 0 && !info.svCvar.IsEmpty() ? zox::cCvars->Get(info.svCvar.c_str()) : nullptr;
		if ((info.bFilterBounty && mode != GAMEMODE_BOUNTY && mode != GAMEMODE_TEAM_BOUNTY) ||
			(info.bFilterFlag && mode != GAMEMODE_FLAG_CHASE) || (setting && !setting->GetBool())) {
			// Without its info the point is also passed over by RegeneratePickup, so nothing is
			// placed there later.
			point.m_pInfo = nullptr;
			leftOut[i] = true;
			continue;
		}
		if (mode != 0 && (point.m_nGenType == 1 || point.m_nGenType == 2)) {
			// Multiplayer has no delayed or event-made pickups: all are there from the start.
			point.m_nGenType = 0;
			point.m_nRegenType = 0;
			point.m_fDelay = 0.0f;
			point.m_fTimer = 0.0f;
			point.m_pTriggerMod = nullptr;
		}
		point.RegisterTick();
	}
	// Has to run between the two passes: every point has its place by now, and no pickup has been
	// spawned at the old one.
	if (sv_randomizePickups.GetBool() && mode != 0) {
		RandomizePickups();
	}
	for (uint64_t i = 0; i < m_regenPoints.Length(); ++i) {
		zoxMorvaneRegenPoint& point = *m_regenPoints[i];
		if (leftOut[i]) {
			// Occupied rather than empty, so the point does not look free although nothing lies
			// there.
			point.m_nState = zoxMorvaneRegenPoint::STATE_OCCUPIED;
			point.m_fTimer = 0.0f;
			continue;
		}
		switch (point.m_nGenType) {
		case 0:
			point.SpawnPickup();
			point.m_nState = zoxMorvaneRegenPoint::STATE_OCCUPIED;
			point.m_fTimer = 0.0f;
			break;
		case 1:
			// The file gives the delay in seconds; from here on m_fDelay and the timer are in
			// ticks. A delay of zero or less spawns the pickup at once.
			point.m_fDelay *= zoxMorvaneRegenPoint::TICKS_PER_SECOND;
			point.m_nState = zoxMorvaneRegenPoint::STATE_DELAYED;
			point.m_fTimer = point.m_fDelay;
			if (point.m_fTimer <= 0.0f) {
				point.SpawnPickup();
				point.m_nState = zoxMorvaneRegenPoint::STATE_OCCUPIED;
				point.m_fTimer = 0.0f;
			}
			break;
		case 2:
			point.m_nState = zoxMorvaneRegenPoint::STATE_WAITING_EVENT;
			break;
		default:
			break;
		}
	}
	return true;
}

// Shuffles the places among the points; type, info and trigger mod stay with their point. Group
// and origin move as a pair, since a group taken from another place would not match the position.
void zoxMorvaneLevel::RandomizePickups() {
	const uint64_t n = m_regenPoints.Length();
	if (n < 2) {
		return;
	}
	zoxArray<std::pair<uint32_t, zoxVec3>> places;
	for (uint64_t i = 0; i < n; ++i) {
		places.Add(std::make_pair(m_regenPoints[i]->m_nGroup, m_regenPoints[i]->m_vOrigin));
	}
	for (uint64_t i = 0; i + 1 < n; ++i) {
		// Each step draws from the places not yet settled, itself included, which makes all orders
		// equally likely. With n = 4 and i = 1, k is 0 to 2, so place 1 is swapped with 2 or 3 or
		// stays.
		std::uniform_int_distribution<uint64_t> draw(0, n - 1 - i);
		const uint64_t k = draw(g_rndEngine);
		if (k != 0) {
			std::swap(places[i], places[i + k]);
		}
	}
	for (uint64_t i = 0; i < n; ++i) {
		m_regenPoints[i]->m_nGroup = places[i].first;
		m_regenPoints[i]->m_vOrigin = places[i].second;
	}
}

// True means the caller is done with the record, false that it may try again later;
// RegeneratePickups takes a record off the queue on true.
bool zoxMorvaneLevel::RegeneratePickup(const zoxMorvanePickupRegenInfo& record) {
	if (!PickupsSimulated()) {
		return false;
	}
	// A record without class or info can never be placed. Answering true gets it out of the queue.
	if (!record.m_pClass || !record.m_pInfo) {
		return true;
	}
	if (m_regenPoints.Length() == 0) {
		return false;
	}
	zoxArray<zoxMorvaneRegenPoint*> matching;
	zoxArray<zoxMorvaneRegenPoint*> others;
	for (uint64_t i = 0; i < m_regenPoints.Length(); ++i) {
		zoxMorvaneRegenPoint* point = m_regenPoints[i].Get();
		// A point is free only when it has a usable pickup type, is empty and its timer has run
		// out.
		if (!point || !point->m_pInfo || point->m_nState != zoxMorvaneRegenPoint::STATE_EMPTY || point->m_fTimer != 0.0f) {
			continue;
		}
		if (point->m_nRegenType == 1 && point->m_nPickupType == static_cast<uint32_t>(record.m_pInfo->number)) {
			matching.Add(point);
		} else {
			others.Add(point);
		}
	}
	zoxMorvaneRegenPoint* point = nullptr;
	if (matching.Length() != 0) {
		point = matching[zoxRand::Uint() % matching.Length()];
	} else if (others.Length() >= MIN_OTHER_POINTS) {
		point = others[zoxRand::Uint() % others.Length()];
	} else {
		return false;
	}
	zoxMorvanePickup::SpawnAtPoint(record.m_pClass, record.m_pInfo, *point, true, -1.0f);
	// RegeneratePickups takes off 1 a call and stops at 0, so 25.352114 holds back the next
	// placement for 26 calls.
	m_fRegenDelay = PLACEMENT_TICKS;
	return true;
}

bool zoxMorvaneLevel::RegeneratePickupWithClassName(const zoxStr& name) {
	pickupInfo_s* info = zoxMorvaneGame::GetPickupInfoZoxClassName(name);
	if (!info) {
		return false;
	}
	zoxMorvanePickupRegenInfo record;
	record.m_pClass = zoxObject::Get(name.c_str());
	record.m_pInfo = info;
	return RegeneratePickup(record);
}

// Counts the delay down by one on each call, then brings back a missing bounty or flag before it
// turns to the queue.
void zoxMorvaneLevel::RegeneratePickups() {
	if (!PickupsSimulated()) {
		return;
	}
	if (m_fRegenDelay != 0.0f) {
		m_fRegenDelay -= 1.0f;
		if (m_fRegenDelay < 0.0f) {
			m_fRegenDelay = 0.0f;
		}
	}
	const int mode = GameMode();
	if (mode == 0 || m_fRegenDelay != 0.0f) {
		return;
	}
	// The mode's special item must exist somewhere: on a player's bike, shown by the ship flag, or
	// as an object in the level. Only when both searches fail is a new one placed.
	const char* carried = nullptr;
	uint32_t carriedFlag = 0;
	if (mode == GAMEMODE_BOUNTY || mode == GAMEMODE_TEAM_BOUNTY) {
		carried = "zoxMorvaneBountyPickup";
		carriedFlag = zoxMorvaneObject::OBJFLAG_BOUNTY;
	} else if (mode == GAMEMODE_FLAG_CHASE) {
		carried = "zoxMorvaneFlagPickup";
		carriedFlag = SHIP_FLAG_CARRIED;
	}
	if (carried) {
		bool inPlay = false;
		for (int j = 0; j < PLAYER_SLOTS && !inPlay; ++j) {
			const zoxMorvaneBike* bike = zoxGame::cLocal->GetActiveBike(j);
			inPlay = bike && (bike->m_dwShipFlags & carriedFlag) != 0;
		}
		zoxLinklist<zoxGameObject>& list = zoxGame::cLocal->GameObjectList();
		// The list is a ring through its own head, so coming back to the head ends the walk.
		for (zoxLinklist<zoxGameObject>* node = list.NextNode(); !inPlay && node && node != &list;
			 node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			inPlay = object && object->InstanceOf(carried);
		}
		if (!inPlay) {
			RegeneratePickupWithClassName(carried);
		}
	}
	// Takes the first record that can be dealt with, so one that finds no point does not block
	// those behind it. The break is needed because the removal shifts the later entries.
	for (uint32_t i = 0; i < m_regenQueue.Length(); ++i) {
		if (RegeneratePickup(m_regenQueue[i])) {
			m_regenQueue.Remove(i);
			break;
		}
	}
}

void zoxMorvaneLevel::AddItemToRegenQueue(const zoxMorvanePickupRegenInfo& item) {
	if (!PickupsSimulated() || GameMode() == 0) {
		return;
	}
	m_regenQueue.Add(item);
}
