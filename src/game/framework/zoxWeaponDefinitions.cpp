/*
 * Fills the tables of weapons, ammo, enemy guns and fire positions from text files under "defs/",
 * one record per named block, and answers the game's lookups by name, number or select slot.
 * Primary weapons point straight at their ammo records, so ammo is read before them. Enemy guns
 * keep their weapons' names as text and turn them into pointers at the first lookup, which frees
 * them from the order in which the tables load. Lookups hand out pointers to the table records
 * themselves, not copies. Saved games store a weapon as its name and look it up again on reading.
 */
#include "game/framework/zoxWeaponDefinitions.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxDefinitionRanges.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

#include <cstdio>

namespace {

// A name in one definition that no other definition has: a modder's typing
// error, said in developer mode.
void WarnUnknown(const char* file, const char* block, const char* key, const char* value) {
	if (developer.GetBool()) {
		zoxPlatform::Warn("%s: %s: %s names '%s', which no definition has\n", file, block, key, value);
	}
}

}

namespace {

// "<key>_level<n>" for power level n (1-3).
const char* LevelKey(char (&text)[64], const char* key, int32_t level) {
	// The result is the caller's own buffer, so it holds only until the next call with that
	// buffer. Key "damage" at level 2 gives "damage_level2"; snprintf cuts anything longer than 63
	// characters.
	std::snprintf(text, sizeof(text), "%s_level%i", key, level);
	return text;
}

// The weapon's slot, unless an earlier weapon of the file took it.
template <typename W>
void RegisterSlot(zoxTMap<W*, signed char>& slots, signed char& highest, W& weapon) {
	// A negative slot, such as the -1 passed as the default for selectSlot, means the weapon
	// cannot be picked by slot; it stays reachable by name and by number.
	if (weapon.selectSlot < 0) {
		return;
	}
	if (!slots.Find(weapon.selectSlot)) {
		slots.Add(weapon.selectSlot, &weapon);
	}
	// This keeps the highest slot number, not a count of weapons, so gaps are included: slots 0, 2
	// and 5 leave 5 here.
	if (weapon.selectSlot > highest) {
		highest = weapon.selectSlot;
	}
}

// Scans in the map's own iteration order, so with several weapons marked bDefault that order
// decides which is returned. Null when none is marked.
template <typename W>
W* FirstDefault(zoxTMap<W, zoxStr, const char*>& weapons) {
	for (auto& node : weapons) {
		if (node.m_value.bDefault) {
			return &node.m_value;
		}
	}
	return nullptr;
}

// A linear scan over the whole table; when two weapons share a number, the one the map iterates
// first is returned.
template <typename W>
W* FirstWithID(zoxTMap<W, zoxStr, const char*>& weapons, int32_t id) {
	// Must come before the cast below: -1 would turn into 4294967295 and could match a weapon
	// carrying that number.
	if (id < 0) {
		return nullptr;
	}
	for (auto& node : weapons) {
		if (node.m_value.weaponID == static_cast<uint32_t>(id)) {
			return &node.m_value;
		}
	}
	return nullptr;
}

// One nested archive holding the name (empty for none).
void WriteWeaponName(zoxArchive& archive, const zoxStr* name) {
	zoxArchive nested;
	nested.Init();
	// An empty name is still written for a null weapon, so each saved pointer takes exactly one
	// chunk and the reads that follow stay in step with the writes.
	nested.AddString(name ? name->c_str() : "");
	archive.AddArchive(nested);
}

// The saved name; null when the chunk is missing or damaged.
const char* ReadWeaponName(zoxArchive& archive, zoxArchive& nested) {
	// The caller supplies the nested archive, so it is still alive while the caller uses the
	// returned name.
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return nullptr;
	}
	return nested.NextString();
}

}

// ---------------------------------------------------------------------------
// Primary weapons

zoxPrimaryWeaponDefinition::zoxPrimaryWeaponDefinition() = default;

// The order matters: InitPrimaryWeaponInfo looks each ammoDefinition up in m_ammo as it reads the
// block. The other way round, a first load would leave the weapons without ammo records.
void zoxPrimaryWeaponDefinition::OnGameStart() {
	InitPrimaryAmmoInfo();
	InitPrimaryWeaponInfo();
}

// Goes from the pointing tables to the pointed-at ones: slots hold pointers to weapons, and
// weapons hold pointers to ammo, so no table here outlives what it refers to.
void zoxPrimaryWeaponDefinition::Clear() {
	m_slots.Empty();
	m_weapons.Empty();
	m_ammo.Empty();
	m_highestSlot = 0;
}

void zoxPrimaryWeaponDefinition::InitPrimaryAmmoInfo() {
	zoxDefinitions::ReadNamedBlocks("defs/primaryAmmoInfo.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/primaryAmmoInfo.txt", name, block);
		primaryAmmoInfo_s& ammo = m_ammo.FindAdd(name.c_str());
		ammo.name = name;
		checked.GetInt("max", ammo.maximum, 1000);
		checked.GetInt("perPod", ammo.perPod, 500);
	});
}

// Reads one record per block, and connects it to its slot and its ammo in the same pass. Name,
// slot and ammo pointer are set here rather than by later code, so a record is complete once its
// block has been read.
void zoxPrimaryWeaponDefinition::InitPrimaryWeaponInfo() {
	zoxDefinitions::ReadNamedBlocks("defs/primaryWeaponInfo.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/primaryWeaponInfo.txt", name, block);
		primaryWeaponInfo_s& weapon = m_weapons.FindAdd(name.c_str());
		char key[64];
		// Levels count from 1 in the file and from 0 in the arrays: "fireDelay_level1" fills
		// fireDelay[0]. The one key buffer serves all these reads because each read is done with
		// it before the next LevelKey call overwrites it.
		for (int32_t level = 1; level <= primaryWeaponInfo_s::LEVELS; ++level) {
			const int32_t i = level - 1;
			checked.GetInt(LevelKey(key, "fireDelay", level), weapon.fireDelay[i], 0);
			checked.GetInt(LevelKey(key, "ammoCount", level), weapon.ammoCount[i], 0u);
			checked.GetFloat(LevelKey(key, "damage", level), weapon.damage[i], 0.0f);
			checked.GetFloat(LevelKey(key, "lookSpeed", level), weapon.lookSpeed[i], 0.0f);
			checked.GetInt(LevelKey(key, "fireType", level), weapon.fireType[i], 0);
			block.GetString(LevelKey(key, "particle_1", level), weapon.particle1[i]);
			block.GetString(LevelKey(key, "particle_2", level), weapon.particle2[i]);
			checked.GetFloat(LevelKey(key, "chargeFreq", level), weapon.chargeFreq[i], 0.0f);
			checked.GetFloat(LevelKey(key, "chargeRate", level), weapon.chargeRate[i], 0.0f);
		}
		// Cleared first, so that a record filled a second time does not keep its former ammo when
		// the new block names none.
		weapon.ammo = nullptr;
		checked.GetInt("charge_sfx", weapon.chargeSfx, -1);
		checked.GetFloat("minAIDistance", weapon.minAIDistance, 0.0f);
		checked.GetFloat("accuracyAngle", weapon.accuracyAngle, 0.0f);
		int collisionType = 0;
		// Read through a local int and copied only when GetInt answers true; otherwise the field
		// keeps the value it had.
		if (checked.GetInt("collisionType", collisionType, 0)) {
			weapon.collisionType = collisionType;
		}
		block.GetBool("bDefault", weapon.bDefault, false);
		block.GetBool("bLaserBehavior", weapon.bLaserBehavior, false);
		checked.GetInt("weaponID", weapon.weaponID, 0u);
		checked.GetFloat("overheatAmount", weapon.overheatAmount, 0.0f);
		checked.GetFloat("cooldownSpeed", weapon.cooldownSpeed, 0.0f);
		block.GetString("bikeCompPrefix", weapon.bikeCompPrefix);
		checked.GetFloat("MPAmmoConsumptionFactor", weapon.mpAmmoConsumptionFactor, 1.0f);
		checked.GetFloat("collisionRadius", weapon.collisionRadius, 1.0f);
		checked.GetInt("selectSlot", weapon.selectSlot, -1);
		block.GetString("cheatWeapon1", weapon.cheatWeapon1);
		block.GetString("cheatWeapon2", weapon.cheatWeapon2);
		if (!block.GetColor("superNashramColor", weapon.superNashramColor)) {
			weapon.superNashramColor = zoxColor::white;
		}
		// Has to follow the read of selectSlot. The slot table stores the record's address, so
		// m_weapons must keep its records in place while further blocks are added.
		RegisterSlot(m_slots, m_highestSlot, weapon);
		zoxStr ammoName;
		if (block.GetString("ammoDefinition", ammoName)) {
			// An unknown ammo name leaves the pointer null, and only developer mode says so; code
			// using weapon.ammo has to allow for null.
			weapon.ammo = m_ammo.Find(ammoName.c_str());
			if (!weapon.ammo) {
				WarnUnknown("defs/primaryWeaponInfo.txt", name.c_str(), "ammoDefinition", ammoName.c_str());
			}
		}
		weapon.name = name;
		// Without a displayName the block's own name is shown.
		if (!block.GetString("displayName", weapon.displayName)) {
			weapon.displayName = name;
		}
	});
}

// ---------------------------------------------------------------------------
// Secondary weapons

zoxSecondaryWeaponDefinition::zoxSecondaryWeaponDefinition() = default;

void zoxSecondaryWeaponDefinition::OnGameStart() {
	InitSecondaryWeaponInfo();
}

// Slots go first because they point into m_weapons. Resetting the highest slot to 0 makes
// GetTotalSecondaryWeaponSlots answer 1, even with no weapons.
void zoxSecondaryWeaponDefinition::Clear() {
	m_slots.Empty();
	m_weapons.Empty();
	m_highestSlot = 0;
}

void zoxSecondaryWeaponDefinition::InitSecondaryWeaponInfo() {
	// Pairs each yes/no key with its bit in weapon.flags; a new flag needs only a new row, since
	// the loop below handles them all alike.
	static const struct {
		const char* key;
		uint16_t bit;
	} flagKeys[] = {
		{"bCanBeShot", SECONDARY_CAN_BE_SHOT},
		{"bCanBeTargeted", SECONDARY_CAN_BE_TARGETED},
		{"bNoIncoming", SECONDARY_NO_INCOMING},
	};
	zoxDefinitions::ReadNamedBlocks("defs/secondaryWeaponInfo.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/secondaryWeaponInfo.txt", name, block);
		secondaryWeaponInfo_s& weapon = m_weapons.FindAdd(name.c_str());
		int value = 0;
		if (checked.GetInt("weaponClass", value, 0)) {
			weapon.weaponClass = value;
		}
		if (checked.GetInt("fireType", value, 0)) {
			weapon.fireType = value;
		}
		checked.GetFloat("size", weapon.size, 0.0f);
		checked.GetInt("fireDelay", weapon.fireDelay, 0);
		checked.GetInt("viewCone", weapon.viewCone, 0);
		checked.GetFloat("shield", weapon.shield, 0.0f);
		checked.GetFloat("damage", weapon.damage, 0.0f);
		checked.GetFloat("collideRadius", weapon.collideRadius, 0.0f);
		checked.GetFloat("lookSpeed", weapon.lookSpeed, 0.0f);
		for (const auto& flag : flagKeys) {
			bool on = false;
			// Changes one bit and leaves the others: "bNoIncoming" read as false clears
			// SECONDARY_NO_INCOMING but keeps the two targeting and shooting bits. When GetBool
			// answers false, the bit stays as it was. The cast is needed because the bit operators
			// widen uint16_t to int.
			if (block.GetBool(flag.key, on, false)) {
				weapon.flags = static_cast<uint16_t>(on ? (weapon.flags | flag.bit) : (weapon.flags & ~flag.bit));
			}
		}
		block.GetString("particle_1", weapon.particle1);
		block.GetString("particle_2", weapon.particle2);
		checked.GetInt("maxAmmo", weapon.maxAmmo, 0);
		checked.GetInt("ammoConsumption", weapon.ammoConsumption, 0);
		block.GetBool("bDefault", weapon.bDefault, false);
		block.GetBool("bTargetingHud", weapon.bTargetingHud, false);
		checked.GetInt("initialAmmo", weapon.initialAmmo, 0);
		checked.GetInt("weaponID", weapon.weaponID, 0u);
		block.GetString("bikeCompPrefix", weapon.bikeCompPrefix);
		checked.GetInt("selectSlot", weapon.selectSlot, -1);
		block.GetString("cheatWeapon1", weapon.cheatWeapon1);
		block.GetString("cheatWeapon2", weapon.cheatWeapon2);
		// As with primary weapons, selectSlot must already be read, and the record must not move
		// afterwards.
		RegisterSlot(m_slots, m_highestSlot, weapon);
		weapon.name = name;
		if (!block.GetString("displayName", weapon.displayName)) {
			weapon.displayName = name;
		}
	});
}

// ---------------------------------------------------------------------------
// Enemy guns and fire positions

zoxEnemyGunDefinition::zoxEnemyGunDefinition() = default;

// Only the weapons' names are stored here; GetEnemyGun finds the records later, so this may run
// before the weapon tables are filled.
void zoxEnemyGunDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/enemyGuns.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/enemyGuns.txt", name, block);
		enemyGunInfo_s& gun = m_guns.FindAdd(name.c_str());
		gun.name = name;
		gun.primaryWeapon = nullptr;
		gun.secondaryWeapon = nullptr;
		// Makes the next GetEnemyGun look both weapons up again, which is needed because the names
		// read below may differ from the earlier ones.
		gun.bResolved = false;
		checked.GetFloat("maxSpeed.turn", gun.maxSpeedTurn, 1.0f);
		checked.GetFloat("acceleration.turn", gun.accelerationTurn, 1.0f);
		checked.GetFloat("deacceleration.turn", gun.deaccelerationTurn, 1.0f);
		checked.GetFloat("reloadTime", gun.reloadTime, 0.0f);
		checked.GetFloat("burstMasterTime", gun.burstMasterTime, 0.0f);
		checked.GetInt("burstMasterCount", gun.burstMasterCount, 0);
		// A burst of fewer than no shots would leave the gun waiting on a
		// burst that never starts: such a gun fires single shots instead.
		if (gun.burstMasterCount < 0) {
			zoxPlatform::Warn("defs/enemyGuns.txt: %s: burstMasterCount %d is below 0; the gun fires single shots\n",
				name.c_str(), gun.burstMasterCount);
			// Zeroed after the warning, so that the message shows the number from the file.
			gun.burstMasterCount = 0;
		}
		checked.GetFloat("burstAngle", gun.burstAngle, 0.0f);
		checked.GetFloat("xRotMin", gun.xRotMin, 0.0f);
		checked.GetFloat("xRotMax", gun.xRotMax, 0.0f);
		checked.GetFloat("yRotMin", gun.yRotMin, 0.0f);
		checked.GetFloat("yRotMax", gun.yRotMax, 0.0f);
		checked.GetFloat("baseAngleOffset", gun.baseAngleOffset, 0.0f);
		checked.GetFloat("turretAngleOffset", gun.turretAngleOffset, 0.0f);
		checked.GetFloat("range", gun.range, 0.0f);
		checked.GetInt("powerLevel", gun.powerLevel, 0);
		block.GetString("primaryWeaponDef", gun.primaryWeaponDef);
		block.GetString("secondaryWeaponDef", gun.secondaryWeaponDef);
		block.GetBool("bPreciseRotation", gun.bPreciseRotation, false);
		block.GetBool("bAutoAim", gun.bAutoAim, false);
		// Units are converted once, in place, after the reads: the two offsets from degrees to
		// radians, the two times by TIME_DIVISOR. The rotation limits and burstAngle are kept in
		// the file's units, so code combining them with the offsets must convert.
		gun.baseAngleOffset *= zoxDefinitions::DEGREES_TO_RADIANS;
		gun.turretAngleOffset *= zoxDefinitions::DEGREES_TO_RADIANS;
		gun.reloadTime /= zoxDefinitions::TIME_DIVISOR;
		gun.burstMasterTime /= zoxDefinitions::TIME_DIVISOR;
	});
}

zoxFirePositionDefinition::zoxFirePositionDefinition() = default;

void zoxFirePositionDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/firePos.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/firePos.txt", name, block);
		firePositionSet_t& set = m_sets.FindAdd(name.c_str());
		zoxArray<zoxVec3> positions;
		zoxArray<zoxVec3> directions;
		checked.GetVec3List("pos", positions);
		checked.GetVec3List("dir", directions);
		// Positions and directions are paired by index and the shorter list decides: three "pos"
		// and two "dir" entries give two fire positions, and the third position is dropped. If
		// either list is empty, the set is empty.
		const uint32_t count = positions.Length() < directions.Length() ? positions.Length() : directions.Length();
		set.Init(count);
		for (uint32_t i = 0; i < count; ++i) {
			set[i].position = positions[i];
			set[i].direction = directions[i];
		}
	});
}

// ---------------------------------------------------------------------------
// Lookups

primaryWeaponInfo_s* zoxMorvaneGame::GetPrimaryWeapon(const char* name) {
	return name ? g_cPrimWeaponInfo.m_weapons.Find(name) : nullptr;
}

primaryAmmoInfo_s* zoxMorvaneGame::GetPrimaryAmmo(const char* name) {
	return name ? g_cPrimWeaponInfo.m_ammo.Find(name) : nullptr;
}

void zoxMorvaneGame::GetPrimaryAmmoInfo(zoxArray<primaryAmmoInfo_s*>& out) {
	// Appends to out without emptying it first; the pointers refer to the table's own records and
	// must not be freed by the caller.
	for (auto& node : g_cPrimWeaponInfo.m_ammo) {
		out.Add(&node.m_value);
	}
}

primaryWeaponInfo_s* zoxMorvaneGame::GetDefaultPrimaryWeapon() {
	return FirstDefault(g_cPrimWeaponInfo.m_weapons);
}

void zoxMorvaneGame::GetPrimaryWeaponNames(zoxArray<zoxStr>& out) {
	for (auto& node : g_cPrimWeaponInfo.m_weapons) {
		out.Add(node.m_value.name);
	}
}

primaryWeaponInfo_s* zoxMorvaneGame::FindPrimaryWeaponFromID(int32_t id) {
	return FirstWithID(g_cPrimWeaponInfo.m_weapons, id);
}

primaryWeaponInfo_s* zoxMorvaneGame::GetPrimaryWeaponFromSlot(signed char slot) {
	// The map's values are themselves pointers, so Find yields a pointer to a pointer; a slot no
	// weapon took gives null.
	primaryWeaponInfo_s** weapon = g_cPrimWeaponInfo.m_slots.Find(slot);
	return weapon ? *weapon : nullptr;
}

signed char zoxMorvaneGame::GetTotalPrimaryWeaponSlots() {
	// Slots count from 0, so this is the upper bound for a loop over them, not the number of
	// weapons: with slots 0 and 3 taken it answers 4, and slots 1 and 2 give null.
	return static_cast<signed char>(g_cPrimWeaponInfo.m_highestSlot + 1);
}

secondaryWeaponInfo_s* zoxMorvaneGame::GetSecondaryWeapon(const char* name) {
	return name ? g_cSecondaryWeaponInfo.m_weapons.Find(name) : nullptr;
}

secondaryWeaponInfo_s* zoxMorvaneGame::GetDefaultSecondaryWeapon() {
	return FirstDefault(g_cSecondaryWeaponInfo.m_weapons);
}

void zoxMorvaneGame::GetSecondaryWeaponNames(zoxArray<zoxStr>& out) {
	for (auto& node : g_cSecondaryWeaponInfo.m_weapons) {
		out.Add(node.m_value.name);
	}
}

secondaryWeaponInfo_s* zoxMorvaneGame::FindSecondaryWeaponFromID(int32_t id) {
	return FirstWithID(g_cSecondaryWeaponInfo.m_weapons, id);
}

secondaryWeaponInfo_s* zoxMorvaneGame::GetSecondaryWeaponFromSlot(signed char slot) {
	secondaryWeaponInfo_s** weapon = g_cSecondaryWeaponInfo.m_slots.Find(slot);
	return weapon ? *weapon : nullptr;
}

signed char zoxMorvaneGame::GetTotalSecondaryWeaponSlots() {
	return static_cast<signed char>(g_cSecondaryWeaponInfo.m_highestSlot + 1);
}

enemyGunInfo_s* zoxMorvaneGame::GetEnemyGun(const char* name) {
	enemyGunInfo_s* gun = name ? g_cEnemyGuns.m_guns.Find(name) : nullptr;
	// Resolves the weapon names on the first lookup only. The weapon tables must be filled by
	// then, since a null found here stays until the gun's block is read again.
	if (gun && !gun->bResolved) {
		gun->primaryWeapon = GetPrimaryWeapon(gun->primaryWeaponDef.c_str());
		gun->secondaryWeapon = GetSecondaryWeapon(gun->secondaryWeaponDef.c_str());
		// Set even when a weapon was not found, so a wrong name is looked up and warned about once
		// rather than at every call.
		gun->bResolved = true;
		if (!gun->primaryWeapon && !gun->primaryWeaponDef.IsEmpty()) {
			WarnUnknown("defs/enemyGuns.txt", name, "primaryWeaponDef", gun->primaryWeaponDef.c_str());
		}
		if (!gun->secondaryWeapon && !gun->secondaryWeaponDef.IsEmpty()) {
			WarnUnknown("defs/enemyGuns.txt", name, "secondaryWeaponDef", gun->secondaryWeaponDef.c_str());
		}
	}
	// A null or empty name gives null silently; only a real name without a definition is worth a
	// message.
	if (!gun && name && name[0] && developer.GetBool()) {
		zoxPlatform::Warn("GetEnemyGun: no enemy gun is named '%s'\n", name);
	}
	return gun;
}

firePositionSet_t* zoxMorvaneGame::GetFirePosition(const char* name) {
	return name ? g_cFirePosDefs.m_sets.Find(name) : nullptr;
}

// ---------------------------------------------------------------------------
// Saves

zoxArchive& operator<<=(zoxArchive& archive, primaryWeaponInfo_s*& weapon) {
	// The name is saved instead of the address, which would mean nothing in another run. The const
	// and non-const overloads both exist because a reference to one pointer type cannot bind to
	// the other.
	WriteWeaponName(archive, weapon ? &weapon->name : nullptr);
	return archive;
}

zoxArchive& operator<<=(zoxArchive& archive, const primaryWeaponInfo_s*& weapon) {
	WriteWeaponName(archive, weapon ? &weapon->name : nullptr);
	return archive;
}

zoxArchive& operator<<=(zoxArchive& archive, secondaryWeaponInfo_s*& weapon) {
	WriteWeaponName(archive, weapon ? &weapon->name : nullptr);
	return archive;
}

zoxArchive& operator<<=(zoxArchive& archive, const secondaryWeaponInfo_s*& weapon) {
	WriteWeaponName(archive, weapon ? &weapon->name : nullptr);
	return archive;
}

primaryWeaponInfo_s*& operator>>=(primaryWeaponInfo_s*& weapon, zoxArchive& archive) {
	zoxArchive nested;
	const char* name = ReadWeaponName(archive, nested);
	// A missing chunk or an empty name leaves the pointer untouched, so a weapon saved as null
	// does not reset it: the caller must start from null if that is the result wanted. A name that
	// no definition has does set it to null.
	if (name && name[0]) {
		weapon = zoxMorvaneGame::GetPrimaryWeapon(name);
	}
	return weapon;
}

const primaryWeaponInfo_s*& operator>>=(const primaryWeaponInfo_s*& weapon, zoxArchive& archive) {
	zoxArchive nested;
	const char* name = ReadWeaponName(archive, nested);
	if (name && name[0]) {
		weapon = zoxMorvaneGame::GetPrimaryWeapon(name);
	}
	return weapon;
}

secondaryWeaponInfo_s*& operator>>=(secondaryWeaponInfo_s*& weapon, zoxArchive& archive) {
	zoxArchive nested;
	const char* name = ReadWeaponName(archive, nested);
	// Same rule as for primary weapons, but the name is sought among the secondary ones, so the
	// reading type must match the type that was written.
	if (name && name[0]) {
		weapon = zoxMorvaneGame::GetSecondaryWeapon(name);
	}
	return weapon;
}

const secondaryWeaponInfo_s*& operator>>=(const secondaryWeaponInfo_s*& weapon, zoxArchive& archive) {
	zoxArchive nested;
	const char* name = ReadWeaponName(archive, nested);
	if (name && name[0]) {
		weapon = zoxMorvaneGame::GetSecondaryWeapon(name);
	}
	return weapon;
}
