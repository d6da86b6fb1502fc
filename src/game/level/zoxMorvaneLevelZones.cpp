// The level's trigger-area lists and checks, its teleporters and its
// external forces: reading their files into the level, filing them into
// their groups, and the tests that bikes, enemies and shots run as they move.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneBike.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

namespace {

// The file's bytes through the virtual file system; false when it is missing.
bool OpenLevelFile(const zoxStr& path, uint8_t*& data, uint64_t& size) {
	// On success the caller owns the buffer and must release it with zoxFree; on failure data is
	// null and there is nothing to free.
	data = nullptr;
	size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		if (data) {
			zoxFree(data);
		}
		data = nullptr;
		return false;
	}
	return true;
}

// Areas hold NO_MOD where an event has no action, so callers pass their field on without testing
// it. Other values go to Mod as they stand.
void ApplyMod(zoxMorvaneTriggerMgr& logic, uint16_t index) {
	if (index != zoxMorvaneTriggerArea::NO_MOD) {
		logic.ApplyTriggerMod(logic.Mod(index));
	}
}

// Pointers to the area's fields let one walk serve both players and enemies: the caller picks the
// set of three mods.
struct moveMods_s {
	uint16_t zoxMorvaneTriggerArea::*enter;
	uint16_t zoxMorvaneTriggerArea::*inside;
	uint16_t zoxMorvaneTriggerArea::*leave;
};

// The list is circular with head as its sentinel, so an empty list ends at once. The three results
// are tested separately: a move that Process reports as both entered and exited runs both mods,
// enter first and leave last.
void RunMoveAreas(zoxMorvaneTriggerMgr& logic, zoxLinklist<zoxMorvaneTriggerArea>& head, const zoxVec3& from,
	const zoxVec3& to, const moveMods_s& mods) {
	for (zoxLinklist<zoxMorvaneTriggerArea>* node = head.NextNode(); node != &head;) {
		zoxMorvaneTriggerArea& area = *node->Owner();
		// A mod may reach the level's areas through its events: step first.
		node = node->NextNode();
		// The flag is read when the walk gets here, so a mod run earlier in the same walk can
		// still switch this area on or off.
		if (area.bEnabled != 1) {
			continue;
		}
		const zoneCollisionResult_s result = area.Process(from, to);
		if (result.entered) {
			ApplyMod(logic, area.*mods.enter);
		}
		if (result.inside) {
			ApplyMod(logic, area.*mods.inside);
		}
		if (result.exited) {
			ApplyMod(logic, area.*mods.leave);
		}
	}
}

struct shotFilters_s {
	int16_t zoxMorvaneTriggerArea::*filter0;
	int16_t zoxMorvaneTriggerArea::*filter1;
	uint16_t zoxMorvaneTriggerArea::*mod;
};

// Same walk as RunMoveAreas, but a shot has one event: entering the area. A shot reported only as
// inside or exited runs nothing.
void RunShotAreas(zoxMorvaneTriggerMgr& logic, zoxLinklist<zoxMorvaneTriggerArea>& head, const zoxVec3& from,
	const zoxVec3& to, uint32_t weaponType, uint32_t weapon, const shotFilters_s& fields) {
	for (zoxLinklist<zoxMorvaneTriggerArea>* node = head.NextNode(); node != &head;) {
		zoxMorvaneTriggerArea& area = *node->Owner();
		node = node->NextNode();
		if (area.bEnabled != 1) {
			continue;
		}
		// The weapon type picks the filter field; types other than 0 and 1 have none. A filter of
		// zero or less lets any weapon through. With filter0 at 3 and weapon type 0, weapon 3 is
		// tested against the area and weapon 5 is skipped.
		const int32_t filter = weaponType == 0 ? area.*fields.filter0 : weaponType == 1 ? area.*fields.filter1 : 0;
		if (filter > 0 && static_cast<uint32_t>(filter) != weapon) {
			continue;
		}
		if (area.Process(from, to).entered) {
			ApplyMod(logic, area.*fields.mod);
		}
	}
}

}

// The reader is given the group count, so the level's groups must be in place before this runs.
// The same holds for teleporters and forces.
void zoxMorvaneLevelReaders::LoadTriggerAreas(zoxMorvaneLevel& level, const zoxStr& path) {
	zoxMorvaneTriggerArea::LoadTriggerAreas(path, level.m_triggerAreas, level.GroupCount());
}

void zoxMorvaneLevelReaders::LoadTeleporters(zoxMorvaneLevel& level, const zoxStr& path) {
	level.LoadTeleporters(path);
}

void zoxMorvaneLevelReaders::LoadExternalForce(zoxMorvaneLevel& level, const zoxStr& path) {
	level.LoadExternalForce(path);
}

// True means the group number was valid, not that an area was hit. The areas searched are those of
// the one group given.
bool zoxMorvaneLevel::TriggerAreaPlayerCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group) {
	if (group >= GroupCount()) {
		return false;
	}
	RunMoveAreas(m_cTriggerMgr, m_groups[group].playerAreas, from, to,
		{&zoxMorvaneTriggerArea::playerEnterMod, &zoxMorvaneTriggerArea::playerInsideMod,
			&zoxMorvaneTriggerArea::playerLeaveMod});
	return true;
}

bool zoxMorvaneLevel::TriggerAreaEnemyCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group) {
	if (group >= GroupCount()) {
		return false;
	}
	RunMoveAreas(m_cTriggerMgr, m_groups[group].enemyAreas, from, to,
		{&zoxMorvaneTriggerArea::enemyEnterMod, &zoxMorvaneTriggerArea::enemyInsideMod,
			&zoxMorvaneTriggerArea::enemyLeaveMod});
	return true;
}

bool zoxMorvaneLevel::TriggerAreaPlayerShootsCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group,
	uint32_t weaponType, uint32_t weapon) {
	if (group >= GroupCount()) {
		return false;
	}
	RunShotAreas(m_cTriggerMgr, m_groups[group].playerShootAreas, from, to, weaponType, weapon,
		{&zoxMorvaneTriggerArea::playerWeaponFilter0, &zoxMorvaneTriggerArea::playerWeaponFilter1,
			&zoxMorvaneTriggerArea::playerShootMod});
	return true;
}

bool zoxMorvaneLevel::TriggerAreaEnemyShootsCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group,
	uint32_t weaponType, uint32_t weapon) {
	if (group >= GroupCount()) {
		return false;
	}
	RunShotAreas(m_cTriggerMgr, m_groups[group].enemyShootAreas, from, to, weaponType, weapon,
		{&zoxMorvaneTriggerArea::enemyWeaponFilter0, &zoxMorvaneTriggerArea::enemyWeaponFilter1,
			&zoxMorvaneTriggerArea::enemyShootMod});
	return true;
}

bool zoxMorvaneLevel::LoadTeleporters(const zoxStr& path) {
	// Emptied before the file is opened, so a level without the file ends up with no teleporters
	// and still counts as loaded.
	m_teleporters.Empty();
	uint8_t* data = nullptr;
	uint64_t size = 0;
	if (!OpenLevelFile(path, data, size)) {
		return true;
	}
	zoxStr warning;
	const telReadResult_e result =
		zoxMorvaneTeleporter::Read(data, static_cast<size_t>(size), path.c_str(), GroupCount(), m_teleporters, warning);
	zoxFree(data);
	if (!warning.IsEmpty()) {
		zoxPlatform::Warn("%s", warning.c_str());
	}
	// Linked after Read has filled the array, because the list node is a member of the element
	// itself. Whatever records Read left are linked even when the result is not TEL_OK; the return
	// value alone tells the caller.
	for (uint64_t i = 0; i < m_teleporters.Length(); ++i) {
		m_teleporters[i].listLink.AddToList(m_groups[m_teleporters[i].group].teleporterList);
	}
	return result == TEL_OK;
}

// Expects the object to have moved already: the path tested runs from start to its present
// m_vOrigin. The first teleporter entered wins.
bool zoxMorvaneLevel::CheckTeleportArea(zoxMorvaneObject* object, const zoxVec3& start, unsigned group) {
	if (!object || group >= GroupCount()) {
		return false;
	}
	zoxLinklist<zoxMorvaneTeleporter>& head = m_groups[group].teleporterList;
	for (zoxLinklist<zoxMorvaneTeleporter>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		const zoxMorvaneTeleporter& teleporter = *node->Owner();
		// A teleporter without links leads nowhere and is passed over, which also means the random
		// pick below has at least one link to choose from.
		if (teleporter.links.IsEmpty() || teleporter.disabled != 0 ||
			!teleporter.TeleportZoneCheck(start, object->m_vOrigin).entered) {
			continue;
		}
		// Started before the object is moved, while m_vOrigin is still at the place it leaves.
		object->PlaySFX(zoxMorvaneTeleporter::ARRIVAL_SOUND, false, -1.0f);
		// The pick indexes the links, and the link found there is a teleporter's index in
		// m_teleporters. The destination's own disabled flag is not looked at: disabling closes
		// the way in, not the way out.
		const uint32_t pick = zoxRand::UMax(teleporter.links.Length());
		const zoxMorvaneTeleporter& destination = m_teleporters[teleporter.links[pick]];
		object->SetAndLinkGroup(destination.group);
		object->m_vOrigin = destination.origin;
		object->SetRotation(destination.forward.ToRotationFromUpVector(destination.up));
		// The walk must stop here: the object now has another group and origin, and the rest of
		// this list belongs to the group it left.
		return true;
	}
	return false;
}

void zoxMorvaneLevel::EnableTeleporter(unsigned long n) {
	if (n < m_teleporters.Length()) {
		m_teleporters[n].disabled = 0;
	}
}

void zoxMorvaneLevel::DisableTeleporter(unsigned long n) {
	// The teleporter stays in its group's list and CheckTeleportArea skips it, so enabling it
	// again needs no relinking. A number out of range does nothing.
	if (n < m_teleporters.Length()) {
		m_teleporters[n].disabled = 1;
	}
}

bool zoxMorvaneLevel::LoadExternalForce(const zoxStr& path) {
	m_externalForces.Empty();
	uint8_t* data = nullptr;
	uint64_t size = 0;
	if (!OpenLevelFile(path, data, size)) {
		return true;
	}
	zoxStr warning;
	const gfReadResult_e result = zoxMorvaneExternalForce::Read(data, static_cast<size_t>(size), path.c_str(),
		GroupCount(), m_externalForces, warning);
	zoxFree(data);
	if (!warning.IsEmpty()) {
		zoxPlatform::Warn("%s", warning.c_str());
	}
	for (uint64_t i = 0; i < m_externalForces.Length(); ++i) {
		m_externalForces[i].listLink.AddToList(m_groups[m_externalForces[i].group].externalForceList);
	}
	return result == GF_OK;
}

// Adds to push and scalar without clearing them, so the caller sets their start values and several
// overlapping forces sum up. True means at least one enabled force was touched.
bool zoxMorvaneLevel::CheckExternalForceArea(const zoxVec3& start, const zoxVec3& end, unsigned group, zoxVec3& push,
	float& scalar) {
	if (group >= GroupCount()) {
		return false;
	}
	bool acted = false;
	zoxLinklist<zoxMorvaneExternalForce>& head = m_groups[group].externalForceList;
	for (zoxLinklist<zoxMorvaneExternalForce>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		const zoxMorvaneExternalForce& force = *node->Owner();
		if (force.disabled != 0) {
			continue;
		}
		const zoneCollisionResult_s zone = force.ZoneCheck(start, end);
		// Leaving a zone counts as well as entering it or being inside, so a force still acts on
		// the move that takes the object out.
		if (!zone.entered && !zone.exited && !zone.inside) {
			continue;
		}
		// Strength is taken at the end of the move, not at the point where the zone was crossed.
		const float strength = force.StrengthAt(end);
		switch (force.type) {
		case zoxMorvaneExternalForce::FORCE_PUSH:
			push += force.forward * (strength * zoxMorvaneExternalForce::PUSH_SCALE);
			break;
		case zoxMorvaneExternalForce::FORCE_SCALAR:
			scalar += strength;
			break;
		default: {
			// The reader let no other type in: a view shake.
			zoxMorvaneBike* bike = zoxGame::cLocal ? zoxGame::cLocal->GetClientBike(0) : nullptr;
			// The shake goes to client bike 0, whatever object's move was tested. Without such a
			// bike nothing shakes, yet the force still counts as having acted.
			if (bike) {
				bike->Shake(zoxMorvaneExternalForce::SHAKE_TICKS, strength);
			}
			break;
		}
		}
		acted = true;
	}
	return acted;
}

void zoxMorvaneLevel::EnableExternalForce(unsigned long n) {
	if (n < m_externalForces.Length()) {
		m_externalForces[n].disabled = 0;
	}
}

void zoxMorvaneLevel::DisableExternalForce(unsigned long n) {
	if (n < m_externalForces.Length()) {
		m_externalForces[n].disabled = 1;
	}
}
