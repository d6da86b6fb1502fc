// Pickup regeneration points and the pic reader; the level's regeneration
// queue is the level's own (level/zoxMorvaneLevelPickups.cpp).
#include "game/level/zoxMorvaneRegenPoint.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxObject.h"
#include "core/zoxPakFile.h"
#include "core/zoxRTTI.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxQueue.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/entities/zoxMorvanePickup.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>
#include <random>
#include <utility>

namespace {

// OnTick and SpawnPickup ask this first; with no network object the answer is false, so the points
// stand still.
bool RegenSimulated() {
	return zoxNetwork::cNet && zoxNetwork::cNet->LocalSim();
}

int RegenGameMode() {
	return zoxGame::cLocal ? zoxGame::cLocal->GetGameMode() : 0;
}

}

// The reader ---------------------------------------------------------------------------

picResult_e zoxMorvanePickupFile::Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxArray<record_s>& records, zoxStr& error) {
	records.Empty();
	error.Clear();
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	// Eight bytes cover the tag and the version, so the Skip and U32 that follow stay inside the
	// data.
	if (!data || size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		return PIC_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return PIC_INCOMPATIBLE;
	}
	uint16_t count = 0;
	if (!in.ReadU16(count, "the point count")) {
		return PIC_DAMAGED;
	}
	if (count > MAX_COUNT) {
		in.Fail("%u points are more than %u", count, MAX_COUNT);
		return PIC_DAMAGED;
	}
	for (uint32_t i = 0; i < count; ++i) {
		in.Context("pickup point %u of %u: ", i, count);
		// One check covers the whole record, 2 + 2 + 4 + 4 + 12 + 2 + 2 + 2 = 30 bytes, so the
		// field reads below must add up to RECORD_SIZE and keep the file's order.
		if (!in.Need(RECORD_SIZE, "the record")) {
			records.Empty();
			return PIC_DAMAGED;
		}
		record_s record;
		record.genType = in.U16();
		record.regenType = in.U16();
		record.delay = in.F32();
		record.life = in.F32();
		record.origin = in.Vec3();
		record.group = in.U16();
		record.pickupType = in.U16();
		record.triggerMod = in.S16();
		if (record.group >= groupCount) {
			in.Fail("group %u is not one of the level's %u groups", record.group, groupCount);
			records.Empty();
			return PIC_DAMAGED;
		}
		if (!in.Below(record.genType, GEN_TYPES, "generation type", "generation types") ||
			!in.Below(record.regenType, REGEN_TYPES, "regeneration type", "regeneration types") ||
			!in.Seconds(record.delay, "delay") || !in.Finite(record.life, "life") ||
			!in.Position(record.origin, "origin")) {
			// The records already accepted go too: a caller gets the whole file or nothing.
			records.Empty();
			return PIC_DAMAGED;
		}
		records.Add(record);
	}
	return PIC_OK;
}

// A point ------------------------------------------------------------------------------

zoxMorvaneRegenPoint::~zoxMorvaneRegenPoint() {
	// The delegate was given this address, so the hook has to go before the point does.
	if (m_bTickRegistered) {
		zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	}
}

void zoxMorvaneRegenPoint::RegisterTick() {
	// The flag keeps a second call, such as a restore into a point already hooked, from
	// registering the point again.
	if (!m_bTickRegistered) {
		zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneRegenPoint::OnTick);
		m_bTickRegistered = true;
	}
}

void zoxMorvaneRegenPoint::Init() {
	if (m_nState != STATE_WAITING_EVENT) {
		return;
	}
	if (m_fDelay != 0.0f) {
		// The delay changes from seconds to ticks in place, 2 s becoming 2 x 50.704227 =
		// 101.408454; leaving state 3 on the next line keeps a repeated Init from scaling it
		// twice.
		m_fDelay *= TICKS_PER_SECOND;
		m_nState = STATE_DELAYED;
		m_fTimer = m_fDelay;
	} else {
		SpawnPickup();
	}
}

void zoxMorvaneRegenPoint::OnTick() {
	// A paused game's pickups wait with it.
	if (!m_pInfo || !RegenSimulated() || zoxGame::cLocal->WorldHeld()) {
		return;
	}
	if (m_nState == STATE_DELAYED) {
		if (m_fTimer > 0.0f) {
			// Clamped at 0, so a last fraction still takes a tick: 1.4 goes to 0.4, then to 0, and
			// that tick spawns. A timer already at 0 does not get here, so a spawn that fails is
			// not tried again on each tick.
			m_fTimer = m_fTimer - 1.0f > 0.0f ? m_fTimer - 1.0f : 0.0f;
			if (m_fTimer == 0.0f) {
				SpawnPickup();
			}
		}
	} else if (m_nState == STATE_EMPTY && m_fTimer > 0.0f) {
		// An empty point only runs its timer down; at 0 it counts as free, and nothing is spawned
		// from here.
		m_fTimer = m_fTimer - 1.0f > 0.0f ? m_fTimer - 1.0f : 0.0f;
	}
}

bool zoxMorvaneRegenPoint::SpawnPickup() {
	if (!RegenSimulated()) {
		return false;
	}
	if (!m_pInfo) {
		zoxPlatform::Warn("zoxMorvaneRegenPoint::SpawnPickup: Regen point %i has no pickup definition\n",
			static_cast<int>(m_nIndex));
		return false;
	}
	zoxRTTI* pickupClass = zoxObject::Get(m_pInfo->className.c_str());
	if (!pickupClass) {
		zoxPlatform::Warn("zoxMorvaneRegenPoint::SpawnPickup: Pickup %i has unknown zoxObject class (%s)\n",
			static_cast<int>(m_nIndex), m_pInfo->className.c_str());
		return false;
	}
	// True for a delayed or event-started spawn, false for one from state 0 or 1; read before
	// SpawnAtPoint receives the point by reference.
	const bool appear = m_nState == STATE_DELAYED || m_nState == STATE_WAITING_EVENT;
	zoxGameObject* pickup = zoxMorvanePickup::SpawnAtPoint(pickupClass, m_pInfo, *this, appear, m_fPickupLife);
	if (pickup && RegenGameMode() == 0 && pickup->InstanceOf("zoxMorvaneCrystalPickup")) {
		CheckDespawnCrystal(pickup, appear);
	}
	return true;
}

// Finds the map by the level's name and asks the profile with the map's number and the point's
// index, so m_nIndex has to stay the same between runs for the answer to fit.
void zoxMorvaneRegenPoint::CheckDespawnCrystal(zoxGameObject* pickup, bool appear) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const mapInfo_t* map = level ? zoxMorvaneGame::GetSinglePlayerLevelInfo(level->m_levelName.c_str()) : nullptr;
	if (!map || !zoxGame::cProfile || !zoxGame::cProfile->IsCrystalCollectedFromPickup(map->number, m_nIndex)) {
		return;
	}
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->DPrintf(
			"zoxMorvaneRegenPoint::CheckDespawnCrystal: Crystal pickup has already been collected. Aborting the spawn\n");
	}
	// The crystal was made from this point's definition.
	const pickupInfo_s* crystal = m_pInfo;
	// A negative spawnIfHave names no substitute; then, as with an unknown class, the crystal is
	// removed and nothing takes its place.
	pickupInfo_s* replacement =
		crystal && crystal->spawnIfHave >= 0 ? zoxMorvaneGame::GetPickupInfo(crystal->spawnIfHave) : nullptr;
	zoxRTTI* replacementClass = replacement ? zoxObject::Get(replacement->className.c_str()) : nullptr;
	if (replacementClass) {
		zoxMorvanePickup::SpawnAtPoint(replacementClass, replacement, *this, appear, m_fPickupLife);
	}
	pickup->Remove();
}

// A type other than 0, 1 or 2 leaves the point as it is. The wait of 253.52113 ticks ends on the
// 254th step of OnTick, as 253 steps leave about 0.52.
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

// The point archive --------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneRegenPoint& point) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(point.m_nGenType);
	nested.AddValue(point.m_nRegenType);
	nested.AddValue(point.m_fDelay);
	nested.AddValue(point.m_fPickupLife);
	nested.AddValue(point.m_vOrigin);
	nested.AddValue(point.m_nGroup);
	nested.AddValue(point.m_nPickupType);
	nested.AddValue(point.m_nIndex);
	nested.AddValue(point.m_nState);
	nested.AddValue(point.m_fTimer);
	// The trigger mod goes out as its index, -1 for none, as an address would mean nothing after a
	// load.
	const int32_t mod = point.m_pTriggerMod ? point.m_pTriggerMod->index : -1;
	nested.AddValue(mod);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneRegenPoint& point, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	int32_t mod = -1;
	// Same order as operator<<=; a short chunk returns false with the fields read so far already
	// overwritten.
	if (!nested.NextValue(point.m_nGenType) || !nested.NextValue(point.m_nRegenType) ||
		!nested.NextValue(point.m_fDelay) || !nested.NextValue(point.m_fPickupLife) ||
		!nested.NextValue(point.m_vOrigin) || !nested.NextValue(point.m_nGroup) ||
		!nested.NextValue(point.m_nPickupType) || !nested.NextValue(point.m_nIndex) ||
		!nested.NextValue(point.m_nState) || !nested.NextValue(point.m_fTimer) || !nested.NextValue(mod)) {
		return false;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	point.m_pTriggerMod = level && mod >= 0 ? level->m_cTriggerMgr.Mod(static_cast<uint32_t>(mod)) : nullptr;
	// The definition is not in the archive; it is looked up again from the pickup type.
	point.m_pInfo = zoxMorvaneGame::GetPickupInfo(static_cast<int32_t>(point.m_nPickupType));
	point.RegisterTick();
	return true;
}
