/*
 * Runs a player's primary, secondary and orbital weapons: the wait between shots, the ammo they
 * cost, the particles they spawn, and their saving and loading. Update winds down m_refireDelay;
 * FireWeapon refuses until it is spent, then sets it again from the definition GetInfoToUse picks,
 * which may be a cheat variant. The orbital weapon is a primary that also circles the bike: its
 * Update moves m_fireOffset, and the primary's FireWeapon spawns from there. Saved values carry no
 * labels, so each Deserialize must read in exactly the order its Serialize wrote.
 */
#include "game/player/zoxMorvaneWeapon.h"

#include "core/zoxArchive.h"
#include "framework/zoxAssert.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxColor.h"

#include <algorithm>
#include <cmath>

namespace {

// Game flags word.
constexpr uint32_t GAMEFLAG_INFINITE_AMMO = 0x1;
constexpr uint32_t GAMEFLAG_PRIMARY_CHEATS = 0x20;
constexpr uint32_t GAMEFLAG_SECONDARY_CHEATS = 0x40;
// Bike flags word.
constexpr uint32_t SHIP_CHARGING = 0x2;
constexpr uint32_t SHIP_PRIMARY_FIRED = 0x8;
constexpr uint32_t SHIP_SECONDARY_FIRED = 0x10;
constexpr uint32_t SHIP_GOLDEN_POWER_CELL = 0x4000;
constexpr uint32_t SHIP_ORBITAL_FIRED = 0x10000;
// Fire types.
constexpr int32_t FIRE_ALTERNATE = 1;
constexpr int32_t FIRE_BOTH = 2;
constexpr int32_t FIRE_CHARGE = 3;
constexpr uint8_t MODE_PARTICLE_1 = 0x1;
constexpr uint8_t MODE_PARTICLE_2 = 0x2;
// Spawn flags: weapon particles that may bleed.
constexpr uint16_t PRIMARY_SPAWN_FLAGS = 0x00A0;
constexpr uint16_t SECONDARY_SPAWN_FLAGS = 0x0120;
constexpr int32_t MAX_LEVEL = 2;
constexpr int32_t MAX_POWERLEVEL = 3;
constexpr float CHARGE_LEVEL_1 = 50.0f;
// A released charge pushes the bike back by charge / this.
constexpr float CHARGE_RECOIL = 20.0f;
const zoxColor OVERHEAT_COLOUR(255, 255, 0, 255);

uint32_t GameFlags() {
	return zoxGame::cLocal != nullptr ? zoxGame::cLocal->GetCheatFlags() : 0u;
}

// A definition's two cheat variants, looked up by the names it gives.
template <typename Info, typename Find>
void LookupCheats(const Info* info, const Info* (&cheats)[2], Find find) {
	// Cleared before anything else, so a missing definition or an empty name leaves no variant
	// from an earlier lookup.
	cheats[0] = nullptr;
	cheats[1] = nullptr;
	if (info == nullptr) {
		return;
	}
	if (!info->cheatWeapon1.IsEmpty()) {
		cheats[0] = find(info->cheatWeapon1.c_str());
	}
	if (!info->cheatWeapon2.IsEmpty()) {
		cheats[1] = find(info->cheatWeapon2.c_str());
	}
}

// The variant the offset picks while the kind's cheat is on; without it the
// offset goes back to the weapon itself.
template <typename Info>
const Info* InfoToUse(bool cheating, int32_t& offset, const Info* info, const Info* const (&cheats)[2]) {
	if (!cheating) {
		offset = 0;
		return info;
	}
	// Offset 2 picks cheats[1]. An offset out of range or a variant that was not found falls back
	// to the weapon itself, with the offset kept.
	if ((offset == 1 || offset == 2) && cheats[offset - 1] != nullptr) {
		return cheats[offset - 1];
	}
	return info;
}

bool SinglePlayer() {
	// No game counts as single player, so the multiplayer ammo factor is not applied then.
	return zoxGame::cLocal == nullptr || zoxGame::cLocal->GetGameMode() == 0;
}

bool Holds(const zoxPlayer* player, int32_t action) {
	return player != nullptr && (player->m_cmd.m_buttons & (1u << action)) != 0;
}

bool GoldenPowerCell(const zoxPuppet* bike) {
	return bike != nullptr && (bike->m_dwShipFlags & SHIP_GOLDEN_POWER_CELL) != 0;
}

uint8_t ModeFor(int32_t fireType, uint8_t previous) {
	switch (fireType) {
	case FIRE_ALTERNATE:
		// Looks only at the first particle's bit: 1 gives 2, 2 gives 1, and a fresh weapon's 0
		// starts with 1.
		return (previous & MODE_PARTICLE_1) ? MODE_PARTICLE_2 : MODE_PARTICLE_1;
	case FIRE_BOTH:
		return MODE_PARTICLE_1 | MODE_PARTICLE_2;
	default:
		return MODE_PARTICLE_1;
	}
}

void Spawn(const zoxStr& name, zoxPuppet* bike, const zoxVec3& offset, uint16_t flags, const zoxColor& tint) {
	// An empty name is normal, for a weapon that has no particle on that side at that level.
	if (bike == nullptr || name.IsEmpty() || zoxGame::cParticleManager == nullptr) {
		return;
	}
	zoxGame::cParticleManager->SpawnParticle(name, bike, zoxVec3(), bike->m_vOrigin + offset,
		bike->m_orientation, static_cast<uint16_t>(bike->m_dwGroup), nullptr, -1, flags, tint,
		PRT_NETSPAWN_BY_DEFINITION);
}

int32_t LocalSlot(zoxPlayer* player) {
	return player != nullptr && zoxGame::cLocal != nullptr ? zoxGame::cLocal->GetLocalClientIDFromPlayer(player) : -1;
}

zoxPlayer* PlayerOfSlot(int32_t slot) {
	// LocalSlot writes -1 when it has no player or game; that comes back as null here, and
	// ReadOwnership then gives the weapon to the loader.
	if (zoxGame::cLocal == nullptr || slot < 0 || slot >= zoxPlayerCmd::LOCAL_CLIENTS) {
		return nullptr;
	}
	return zoxGame::cLocal->GetClientPlayer(slot);
}

// A weapon's save starts with whether it is owned; an owned one then names
// its holder's local slot and itself.
bool WriteOwnership(zoxArchive& archive, bool owned, zoxPlayer* player, const char* name) {
	archive.AddValue(static_cast<int32_t>(owned ? 1 : 0));
	if (owned) {
		archive.AddValue(LocalSlot(player));
		archive.AddString(name);
	}
	return owned;
}

// The same read back: the holder is the loader when the slot names no one;
// the name is null for a weapon not owned.
const char* ReadOwnership(zoxArchive& archive, zoxPlayer* loader, bool& owned, zoxPlayer*& player) {
	int32_t flag = 0;
	archive.NextValue(flag);
	owned = flag != 0;
	player = nullptr;
	if (!owned) {
		return nullptr;
	}
	int32_t slot = -1;
	archive.NextValue(slot);
	const char* name = archive.NextString();
	player = PlayerOfSlot(slot);
	if (player == nullptr) {
		player = loader;
	}
	return name;
}

}

// Primary ------------------------------------------------------------------------------

void zoxMorvanePrimaryWeapon::Setup(zoxPlayer* owner, const primaryWeaponInfo_s* info, int32_t* ammo) {
	m_refireDelay = 0.0f;
	m_fireMode = 0;
	m_pPlayer = owner;
	m_weaponType = WEAPON_PRIMARY;
	m_pInfo = info;
	// Needs m_pInfo already set, since the variants' names come from it.
	LookupCheatWeapons();
	m_fireOffset = zoxVec3();
	m_charge = 0.0f;
	m_heat = 0.0f;
	m_bOverheated = false;
	m_cheatOffset = 0;
	m_bOwned = true;
	// Points at a count kept elsewhere, which the weapon does not own. With null, FireWeapon
	// charges nothing and never counts as dry.
	m_pAmmo = ammo;
}

zoxPuppet* zoxMorvanePrimaryWeapon::Bike() const {
	return m_pPlayer != nullptr ? m_pPlayer->m_pActor.Get() : nullptr;
}

const char* zoxMorvanePrimaryWeapon::GetName() const {
	return m_pInfo != nullptr ? m_pInfo->name.c_str() : "";
}

int32_t zoxMorvanePrimaryWeapon::Ammo() const {
	return m_pAmmo != nullptr ? *m_pAmmo : 0;
}

void zoxMorvanePrimaryWeapon::LookupCheatWeapons() {
	LookupCheats(m_pInfo, m_pCheatInfo, [](const char* name) { return zoxMorvaneGame::GetPrimaryWeapon(name); });
}

const primaryWeaponInfo_s* zoxMorvanePrimaryWeapon::GetInfoToUse() {
	return InfoToUse((GameFlags() & GAMEFLAG_PRIMARY_CHEATS) != 0, m_cheatOffset, m_pInfo, m_pCheatInfo);
}

void zoxMorvanePrimaryWeapon::Overheat(int32_t level) {
	const primaryWeaponInfo_s* info = GetInfoToUse();
	if (info == nullptr || !(info->overheatAmount > 0.0f)) {
		return;
	}
	// Level 2 heats three times as much as level 0. FireWeapon calls this once for each particle
	// it spawns, so a shot with both particles heats twice.
	m_heat += static_cast<float>(level + 1) * info->overheatAmount;
	if (m_heat >= OVERHEAT_LIMIT) {
		m_bOverheated = true;
		zoxMorvaneGame::AddTopMessage(m_pPlayer, OVERHEAT_MESSAGE, OVERHEAT_COLOUR, OVERHEAT_MESSAGE_TIME);
	}
}

void zoxMorvanePrimaryWeapon::Update() {
	if (!m_bOwned) {
		return;
	}
	// Heat holds steady while the trigger is held, but an overheated weapon cools even then. The
	// overheated state ends only at 0, not on dropping back under OVERHEAT_LIMIT.
	if (m_bOverheated || !Holds(m_pPlayer, zoxPlayerCmd::ACTION_FIREPRIMARY)) {
		const primaryWeaponInfo_s* info = GetInfoToUse();
		m_heat -= info != nullptr ? info->cooldownSpeed : 0.0f;
		if (m_heat <= 0.0f) {
			m_heat = 0.0f;
			m_bOverheated = false;
		}
	}
	// The last step may take this below 0; FireWeapon only asks whether it is above 0.
	if (m_refireDelay > 0.0f) {
		m_refireDelay -= REFIRE_STEP;
	}
}

// Settles ammo first, then the fire mode, then delay, particles and heat, with the switch to
// another weapon last. A charge weapon shoots on release, so this must also be called once the
// button is up, or the charge stays and SHIP_CHARGING is never cleared.
void zoxMorvanePrimaryWeapon::FireWeapon() {
	if (m_refireDelay > 0.0f || m_bOverheated) {
		return;
	}
	const primaryWeaponInfo_s* info = GetInfoToUse();
	if (info == nullptr) {
		zoxAssert(!"0");
		return;
	}
	zoxPuppet* bike = Bike();
	const bool golden = GoldenPowerCell(bike);
	// Capped at 2 because the definition's tables for cost, delay and particles are indexed by it
	// and hold three power levels.
	int32_t level = m_pPlayer != nullptr ? std::min<int32_t>(m_pPlayer->m_powerLevel, MAX_LEVEL) : 0;
	const bool pays = !(GameFlags() & GAMEFLAG_INFINITE_AMMO) && m_pAmmo != nullptr && !golden;
	const auto costAt = [info](int32_t atLevel) {
		int32_t cost = static_cast<int32_t>(info->ammoCount[atLevel]);
		if (!SinglePlayer()) {
			// The fraction is dropped: a cost of 3 with a factor of 0.5 becomes 1, and a cost of 1
			// becomes free.
			cost = static_cast<int32_t>(static_cast<float>(cost) * info->mpAmmoConsumptionFactor);
		}
		return cost;
	};
	// A pool that cannot pay for the whole shot is as dry as an empty one:
	// paying part of it would leave the count below zero.
	const bool dry = m_pAmmo != nullptr && !golden && (*m_pAmmo <= 0 || (pays && *m_pAmmo < costAt(level)));
	// A default weapon still fires when dry, at level 0 and without paying; others do nothing.
	if (dry) {
		if (!info->bDefault) {
			return;
		}
		level = 0;
	}
	bool ammoLeft = true;
	if (pays && !dry) {
		const int32_t cost = costAt(level);
		*m_pAmmo -= cost;
		// Asks whether another shot at this price could be paid. With 10 rounds and a cost of 4,
		// the first shot leaves 6 and this is true; the second leaves 2 and it is false.
		ammoLeft = *m_pAmmo > 0 && *m_pAmmo >= cost;
	}

	int32_t particleLevel = level;
	const int32_t fireType = info->fireType[level];
	if (fireType == FIRE_CHARGE) {
		// Cleared so that a call that only builds up charge spawns nothing and keeps m_charge.
		m_fireMode = 0;
		// Running out of ammo counts as letting go, so the charge built so far is released rather
		// than held.
		if (Holds(m_pPlayer, zoxPlayerCmd::ACTION_FIREPRIMARY) && ammoLeft) {
			if (bike != nullptr) {
				bike->m_dwShipFlags |= SHIP_CHARGING;
			}
			const float old = m_charge;
			m_charge = std::min(old + info->chargeRate[level], MAX_CHARGE);
			// True only on the step that crosses MIN_CHARGE, so the charging sound starts once per
			// charge.
			if (old <= MIN_CHARGE && m_charge > MIN_CHARGE && bike != nullptr && info->chargeSfx >= 0) {
				bike->PlaySFX(info->chargeSfx, false, -1.0f);
			}
		} else {
			if (m_charge >= MIN_CHARGE) {
				// Here the charge picks the particle, not the power level: a full charge takes 2,
				// one of at least 50 takes 1, a smaller one 0. Cost, delay and heat still go by
				// the power level.
				particleLevel = m_charge >= MAX_CHARGE ? 2 : (m_charge >= CHARGE_LEVEL_1 ? 1 : 0);
				if (!info->particle1[particleLevel].IsEmpty()) {
					m_fireMode |= MODE_PARTICLE_1;
				}
				if (!info->particle2[particleLevel].IsEmpty()) {
					m_fireMode |= MODE_PARTICLE_2;
				}
				// The push runs along the bike's own y axis: a charge of 60 would give -60 / 20 =
				// -3. m_charge must still hold its value here, so it is cleared only after the
				// particles.
				if (bike != nullptr) {
					// The matrix's translation row comes along, as the bike's own transform gives it.
					bike->m_vVelocity += bike->m_rotation.TransformPoint(zoxVec3(0.0f, -m_charge / CHARGE_RECOIL, 0.0f));
					if (info->chargeSfx >= 0) {
						zoxMorvaneGame::SFX().StopSound(bike, static_cast<unsigned>(info->chargeSfx));
					}
				}
			} else {
				// Let go too early: the charge is dropped and, with m_fireMode at 0, nothing is
				// spawned.
				m_charge = 0.0f;
				particleLevel = level;
			}
			if (bike != nullptr) {
				bike->m_dwShipFlags &= ~SHIP_CHARGING;
			}
		}
	} else {
		// A cheat variant can change the fire type between calls, so charge left from a charging
		// type is dropped here.
		m_charge = 0.0f;
		if (bike != nullptr) {
			bike->m_dwShipFlags &= ~SHIP_CHARGING;
		}
		m_fireMode = ModeFor(fireType, m_fireMode);
	}

	// Set on charging calls too, so the charge grows by one chargeRate per delay, not per call.
	m_refireDelay = static_cast<float>(info->fireDelay[level]);
	if ((dry || (m_pAmmo != nullptr && *m_pAmmo <= 0 && !golden)) && info->bDefault) {
		m_refireDelay *= DRY_DELAY_FACTOR;
	}
	// Raised only when a particle is due, so building up charge does not mark the bike as having
	// fired.
	if ((m_fireMode & (MODE_PARTICLE_1 | MODE_PARTICLE_2)) && bike != nullptr) {
		bike->m_dwShipFlags |= SHIP_PRIMARY_FIRED;
	}
	// The colour comes from the weapon itself even when a cheat variant supplies the particles.
	const zoxColor tint = golden && m_pInfo != nullptr ? m_pInfo->superNashramColor : zoxColor::white;
	if (m_fireMode & MODE_PARTICLE_1) {
		zoxAssert(particleLevel >= 0 && particleLevel < MAX_POWERLEVEL &&
			"nPowerLevelParticle >= 0 && nPowerLevelParticle < MAX_POWERLEVEL");
		Spawn(info->particle1[particleLevel], bike, m_fireOffset, PRIMARY_SPAWN_FLAGS, tint);
		Overheat(level);
	}
	if (m_fireMode & MODE_PARTICLE_2) {
		Spawn(info->particle2[particleLevel], bike, m_fireOffset, PRIMARY_SPAWN_FLAGS, tint);
		Overheat(level);
		m_charge = 0.0f;
	} else if (m_fireMode & MODE_PARTICLE_1) {
		m_charge = 0.0f;
	}
	// ammoLeft turns false only after a paid shot, so a default weapon firing dry does not switch
	// away here.
	if (!ammoLeft && m_pPlayer != nullptr) {
		m_pPlayer->CycleNextPrimary(true);
		m_pPlayer->m_blockedButtons |= 1u << zoxPlayerCmd::ACTION_FIREPRIMARY;
	}
}

void zoxMorvanePrimaryWeapon::Serialize(zoxArchive& archive) {
	if (!WriteOwnership(archive, m_bOwned, m_pPlayer, GetName())) {
		return;
	}
	archive.AddValue(m_fireOffset);
	archive.AddValue(m_charge);
	archive.AddValue(m_heat);
	archive.AddValue(static_cast<int32_t>(m_bOverheated ? 1 : 0));
	archive.AddValue(m_cheatOffset);
	// The pool's count is saved by value, since the pointer means nothing in a later run.
	archive.AddValue(Ammo());
}

void zoxMorvanePrimaryWeapon::Deserialize(zoxArchive& archive, zoxPlayer* loader) {
	// Cleared before the ownership test, so a weapon that loads as not owned keeps neither its old
	// definition nor its old pool.
	m_pInfo = nullptr;
	m_pAmmo = nullptr;
	const char* name = ReadOwnership(archive, loader, m_bOwned, m_pPlayer);
	if (!m_bOwned) {
		return;
	}
	m_pInfo = name != nullptr ? zoxMorvaneGame::GetPrimaryWeapon(name) : nullptr;
	LookupCheatWeapons();
	// Read even when the name found no definition; skipping them would shift everything that
	// follows in the archive.
	archive.NextValue(m_fireOffset);
	archive.NextValue(m_charge);
	archive.NextValue(m_heat);
	int32_t overheated = 0;
	archive.NextValue(overheated);
	m_bOverheated = overheated != 0;
	archive.NextValue(m_cheatOffset);
	int32_t ammo = 0;
	archive.NextValue(ammo);
	if (m_pPlayer != nullptr && m_pInfo != nullptr && m_pInfo->ammo != nullptr) {
		// Tied again to the holder's own count for this ammo type, so weapons using the same type
		// share one pool.
		m_pAmmo = &m_pPlayer->m_ammo.FindAdd(m_pInfo->ammo);
		*m_pAmmo = ammo;
	}
}

// Secondary ----------------------------------------------------------------------------

void zoxMorvaneSecondaryWeapon::Setup(zoxPlayer* owner, const secondaryWeaponInfo_s* info, int32_t ammo) {
	m_refireDelay = 0.0f;
	m_fireMode = 0;
	m_pPlayer = owner;
	m_weaponType = WEAPON_SECONDARY;
	m_pInfo = info;
	m_cheatOffset = 0;
	LookupCheatWeapons();
	// Unlike a primary, a secondary keeps its own count rather than pointing at a pool.
	m_ammo = ammo;
	m_bOwned = true;
}

zoxPuppet* zoxMorvaneSecondaryWeapon::Bike() const {
	return m_pPlayer != nullptr ? m_pPlayer->m_pActor.Get() : nullptr;
}

const char* zoxMorvaneSecondaryWeapon::GetName() const {
	return m_pInfo != nullptr ? m_pInfo->name.c_str() : "";
}

void zoxMorvaneSecondaryWeapon::LookupCheatWeapons() {
	LookupCheats(m_pInfo, m_pCheatInfo, [](const char* name) { return zoxMorvaneGame::GetSecondaryWeapon(name); });
}

const secondaryWeaponInfo_s* zoxMorvaneSecondaryWeapon::GetInfoToUse() {
	return InfoToUse((GameFlags() & GAMEFLAG_SECONDARY_CHEATS) != 0, m_cheatOffset, m_pInfo, m_pCheatInfo);
}

void zoxMorvaneSecondaryWeapon::Update() {
	if (m_bOwned && m_refireDelay > 0.0f) {
		m_refireDelay -= zoxMorvanePrimaryWeapon::REFIRE_STEP;
	}
}

void zoxMorvaneSecondaryWeapon::FireWeapon() {
	if (m_refireDelay > 0.0f) {
		return;
	}
	const secondaryWeaponInfo_s* info = GetInfoToUse();
	if (info == nullptr) {
		zoxAssert(!"0");
		return;
	}
	// Infinite ammo only stops the count from falling; a weapon already at 0 still does not fire.
	if (m_ammo == 0) {
		return;
	}
	m_fireMode = ModeFor(info->fireType, m_fireMode);
	m_refireDelay = static_cast<float>(info->fireDelay);
	if (!(GameFlags() & GAMEFLAG_INFINITE_AMMO) && m_ammo > 0) {
		// The last shot may be underpaid: 1 round with a consumption of 2 still fires and leaves
		// 0, where a primary would count as dry.
		m_ammo = std::max(m_ammo - info->ammoConsumption, 0);
	}
	zoxPuppet* bike = Bike();
	if (bike != nullptr) {
		bike->m_dwShipFlags |= SHIP_SECONDARY_FIRED;
	}
	if (m_fireMode & MODE_PARTICLE_1) {
		Spawn(info->particle1, bike, zoxVec3(), SECONDARY_SPAWN_FLAGS, zoxColor::white);
	}
	if (m_fireMode & MODE_PARTICLE_2) {
		Spawn(info->particle2, bike, zoxVec3(), SECONDARY_SPAWN_FLAGS, zoxColor::white);
	}
	// Tested after the particles have gone out, so the shot that empties the weapon is still fired
	// from it.
	if (m_ammo <= 0 && m_pPlayer != nullptr) {
		m_pPlayer->CycleNextSecondary(true);
		m_pPlayer->m_blockedButtons |= 1u << zoxPlayerCmd::ACTION_FIRESECONDARY;
	}
}

void zoxMorvaneSecondaryWeapon::Serialize(zoxArchive& archive) {
	if (!WriteOwnership(archive, m_bOwned, m_pPlayer, GetName())) {
		return;
	}
	archive.AddValue(m_ammo);
	archive.AddValue(m_cheatOffset);
}

void zoxMorvaneSecondaryWeapon::Deserialize(zoxArchive& archive, zoxPlayer* loader) {
	// Cleared first, so a weapon that loads as not owned has no definition and GetName gives an
	// empty string.
	m_pInfo = nullptr;
	const char* name = ReadOwnership(archive, loader, m_bOwned, m_pPlayer);
	if (!m_bOwned) {
		return;
	}
	m_pInfo = name != nullptr ? zoxMorvaneGame::GetSecondaryWeapon(name) : nullptr;
	LookupCheatWeapons();
	archive.NextValue(m_ammo);
	archive.NextValue(m_cheatOffset);
}

// Orbital ------------------------------------------------------------------------------

zoxMorvaneOrbitalWeapon::zoxMorvaneOrbitalWeapon() = default;
// Defaulted here, where zoxParticle's full definition is included for the m_pParticle handle.
zoxMorvaneOrbitalWeapon::zoxMorvaneOrbitalWeapon(const zoxMorvaneOrbitalWeapon& other) = default;
zoxMorvaneOrbitalWeapon& zoxMorvaneOrbitalWeapon::operator=(const zoxMorvaneOrbitalWeapon& other) = default;
zoxMorvaneOrbitalWeapon::~zoxMorvaneOrbitalWeapon() = default;

void zoxMorvaneOrbitalWeapon::RemoveSatellite() {
	if (zoxParticle* satellite = m_pParticle.Get()) {
		// A satellite already on its way out is not asked again, but the handle is let go either
		// way.
		if (!satellite->RemoveRequested()) {
			satellite->Remove();
		}
		m_pParticle = nullptr;
	}
}

void zoxMorvaneOrbitalWeapon::Update() {
	zoxMorvanePrimaryWeapon::Update();
	zoxPuppet* bike = Bike();
	if (bike == nullptr) {
		return;
	}
	const zoxMatrix& frame = bike->m_rotation;
	const zoxVec3 right = frame.TransformVector(zoxVec3::vecRight);
	const zoxVec3 up = frame.TransformVector(zoxVec3::vecUp);
	const zoxVec3 translation = frame.TransformPoint(zoxVec3());
	// A circle in the bike's right and up plane: angle 0 puts the offset RADIUS straight up, a
	// quarter turn puts it RADIUS to the right. The matrix's translation is added once, at the
	// end, since TransformVector leaves it out.
	m_fireOffset = right * (std::sin(m_angle) * RADIUS) + up * (std::cos(m_angle) * RADIUS) + translation;
	m_angle += ANGLE_STEP;
	if (zoxParticle* satellite = m_pParticle.Get()) {
		// The same sum Spawn uses for a shot's origin, so shots leave from where the satellite is
		// drawn.
		satellite->m_vOrigin = bike->m_vOrigin + m_fireOffset;
		satellite->m_direction = frame.TransformPoint(zoxVec3::vecForward);
		satellite->m_group = bike->m_dwGroup;
	}
}

void zoxMorvaneOrbitalWeapon::FireWeapon() {
	// The primary tests this too, but only after the ammo below would have been taken, so calls
	// during the wait must stop here.
	if (m_refireDelay > 0.0f) {
		return;
	}
	if (m_pInfo == nullptr) {
		zoxAssert(!"0");
		return;
	}
	zoxPuppet* bike = Bike();
	if (!GoldenPowerCell(bike)) {
		const int32_t level = m_pPlayer != nullptr ? std::min<int32_t>(m_pPlayer->m_powerLevel, MAX_LEVEL) : 0;
		// This count belongs to the orbital weapon and is apart from the pool the primary's
		// FireWeapon pays from. It stops at 0, and reaching 0 does not hold back the shot.
		m_ammo = std::max(m_ammo - static_cast<int32_t>(m_pInfo->ammoCount[level]), 0);
	}
	if (bike != nullptr) {
		bike->m_dwShipFlags |= SHIP_ORBITAL_FIRED;
	}
	zoxMorvanePrimaryWeapon::FireWeapon();
}

void zoxMorvaneOrbitalWeapon::Serialize(zoxArchive& archive) {
	// Written ahead of the primary's part, which ends early for a weapon not owned, so these three
	// values are in every save.
	archive.AddValue(m_angle);
	archive <<= m_pParticle;
	archive.AddValue(m_ammo);
	zoxMorvanePrimaryWeapon::Serialize(archive);
}

void zoxMorvaneOrbitalWeapon::Deserialize(zoxArchive& archive, zoxPlayer* loader) {
	archive.NextValue(m_angle);
	// The old satellite is let go before the saved one is read into the handle.
	m_pParticle = nullptr;
	m_pParticle >>= archive;
	archive.NextValue(m_ammo);
	zoxMorvanePrimaryWeapon::Deserialize(archive, loader);
}
