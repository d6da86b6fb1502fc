// What a player carries outside its weapon slots: ammunition, nitro, shield,
// the golden power cell and the orbiting guns, and how a scattered or
// destroyed bike throws its possessions into the level.
#include "game/player/zoxPlayer.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "social/zoxSocialAchievements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Keeps the player's stocks and reaches the bike through m_pActor, which may be null, so the
// methods test it before use. A golden power cell banks the power level and orbital ammunition,
// lends full power and fresh orbitals, and UpdateGoldenPowerCellState hands the banked ones back
// when its time is up. ScatterItems ends a dropped cell first, so that the real possessions are
// back, then turns them into pickups under one shared count, with ScatterItemType making the
// pickup itself. Pickups are thrown only on the side that simulates.
extern zoxCvar sv_keepPowerupDropTimers;
extern zoxCvar sv_canDropGoldenPowerCells;

namespace {

constexpr uint32_t PRIMARY_CHEAT_WEAPONS = 0x20;
constexpr uint32_t GAMEFLAG_ENDLESS_GOLDEN_POWER_CELL = 0x20000;
constexpr uint32_t SHIP_BOUNTY = 0x40000;
constexpr uint32_t SHIP_FLAG = 0x80000;
// A bounty or flag thrown out of a bike vanishes this soon unless taken.
constexpr float CARRIED_DROP_LIFE = 30.0f;
// Thrown pickups fly at this many times a speed of 10 to 20.
constexpr float SCATTER_SPEED_MIN = 10.0f;
constexpr float SCATTER_SPEED_MAX = 20.0f;
constexpr float SCATTER_SPEED_FACTOR = 1.5f;
// Outside single player a thrown pickup lasts 0 to 1200 ticks.
constexpr float SCATTER_LIFE_SPREAD = 600.0f;

uint32_t CheatFlags() {
	return zoxGame::cLocal ? zoxGame::cLocal->GetCheatFlags() : 0u;
}

// The pool's "max" of an orbital's definition; fallback without a pool.
int32_t PoolMax(const primaryWeaponInfo_s* info, int32_t fallback) {
	return info && info->ammo ? info->ammo->maximum : fallback;
}

// The bike carries this flag, so a player without a bike has no active cell.
bool GoldenPowerCellActive(const zoxPuppet* bike) {
	return bike && (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL);
}

}

void zoxPlayer::ResetActor() {
	if (zoxPuppet* bike = m_pActor.Get()) {
		bike->Reset();
	}
}

// Gifts -----------------------------------------------------------------------------------

bool zoxPlayer::GiveNitro(float amount) {
	// A full tank refuses the gift, and the reserve gains nothing. Otherwise the overflow goes to
	// the reserve: were the maximum 100, 90 plus 25 would leave 100 in the tank and add 15 to the
	// reserve.
	if (m_nitro >= MAX_NITRO) {
		return false;
	}
	m_nitro += amount;
	if (m_nitro > MAX_NITRO) {
		m_nitroReserve = std::min(m_nitroReserve + (m_nitro - MAX_NITRO), MAX_NITRO);
		m_nitro = MAX_NITRO;
	}
	return true;
}

void zoxPlayer::ConsumeNitro(float amount) {
	if (GoldenPowerCellActive(m_pActor.Get()) || (CheatFlags() & zoxPuppet::GAMEFLAG_INFINITE_NITRO)) {
		return;
	}
	// Nitro spent is credited to the reserve, up to the same maximum.
	m_nitro = std::max(m_nitro - amount, 0.0f);
	m_nitroReserve = std::min(m_nitroReserve + amount, MAX_NITRO);
}

bool zoxPlayer::GiveShield(float amount) {
	zoxPuppet* bike = m_pActor.Get();
	if (!bike) {
		return false;
	}
	zoxAssert(m_pActor->Skin() != nullptr && "m_pActor->Skin() != nullptr");
	const float most = bike->MaxShield();
	// False tells the caller that nothing was given, here because the shield is already full.
	if (bike->m_fShield >= most) {
		return false;
	}
	bike->m_fShield = std::min(bike->m_fShield + amount, most);
	// The warning may come again only once the shield is well up.
	if ((bike->m_stateFlags & zoxPuppet::STATE_SHIELD_CRITICAL) && bike->m_fShield > 255.0f) {
		bike->m_stateFlags &= ~zoxPuppet::STATE_SHIELD_CRITICAL;
	}
	return true;
}

// Golden power cell -------------------------------------------------------------------------

bool zoxPlayer::GiveGoldenPowerCell(float ticks) {
	zoxPuppet* bike = m_pActor.Get();
	// A second cell is refused while one is active; it would save the lent power level and
	// orbitals over the real ones.
	if (GoldenPowerCellActive(bike)) {
		return false;
	}
	m_goldenPowerCell.timeLeft = ticks > 0.0f ? ticks : GOLDEN_POWER_CELL_DEFAULT_TICKS;
	m_goldenPowerCell.savedPowerLevel = m_powerLevel;
	m_powerLevel = MAX_POWER_LEVEL;
	for (uint32_t i = 0; i < m_cOrbitals.Length() && i < goldenPowerCellInfo_s::BANKED_ORBITALS; ++i) {
		m_goldenPowerCell.savedOrbitalAmmo[i] = m_cOrbitals[i].m_ammo;
	}
	RemoveAllOrbitals();
	// The cell is not active yet: these are real orbitals, not banked ones.
	for (int32_t i = 0; i < GOLDEN_POWER_CELL_ORBITALS; ++i) {
		GiveOrbital();
	}
	if (bike) {
		bike->m_dwShipFlags |= zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
	}
	return true;
}

void zoxPlayer::UpdateGoldenPowerCellState() {
	zoxPuppet* bike = m_pActor.Get();
	if (m_goldenPowerCell.timeLeft <= 0.0f || !GoldenPowerCellActive(bike) ||
		(CheatFlags() & GAMEFLAG_ENDLESS_GOLDEN_POWER_CELL)) {
		return;
	}
	// One tick is taken per call, and the rest of the method runs once, on the call that reaches
	// 0.
	m_goldenPowerCell.timeLeft = std::max(m_goldenPowerCell.timeLeft - 1.0f, 0.0f);
	if (m_goldenPowerCell.timeLeft > 0.0f) {
		return;
	}
	// The flag must go before the orbitals come back: with it still set, GiveOrbital would bank
	// them instead of adding them.
	bike->m_dwShipFlags &= ~zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
	RemoveAllOrbitals();
	for (int32_t& saved : m_goldenPowerCell.savedOrbitalAmmo) {
		// -1 marks an empty slot, while 0 is a real orbital that had run dry and is given back as
		// such.
		if (saved >= 0) {
			// GiveOrbital fills the new orbital's ammunition to the maximum, so the saved count is
			// written over it, but only when one was really added.
			const uint32_t before = m_cOrbitals.Length();
			if (GiveOrbital() && m_cOrbitals.Length() > before) {
				m_cOrbitals[m_cOrbitals.Length() - 1].m_ammo = saved;
			}
		}
	}
	for (int32_t& saved : m_goldenPowerCell.savedOrbitalAmmo) {
		saved = -1;
	}
	m_powerLevel = m_goldenPowerCell.savedPowerLevel;
}

// Orbitals -------------------------------------------------------------------------------------

bool zoxPlayer::GiveOrbital() {
	zoxPuppet* bike = m_pActor.Get();
	if (GoldenPowerCellActive(bike)) {
		// While the cell is active a new orbital goes into the bank, not into orbit. The count of
		// filled slots doubles as the index of the next one.
		int32_t banked = 0;
		for (int32_t saved : m_goldenPowerCell.savedOrbitalAmmo) {
			banked += saved > 0 ? 1 : 0;
		}
		if (banked >= goldenPowerCellInfo_s::BANKED_ORBITALS) {
			return false;
		}
		// With the cell's own orbitals scattered there is no definition to
		// bank from: nothing is banked.
		if (m_cOrbitals.IsEmpty() || !m_cOrbitals[0].WeaponInfo()) {
			return false;
		}
		m_goldenPowerCell.savedOrbitalAmmo[banked] = PoolMax(m_cOrbitals[0].WeaponInfo(), 1);
		return true;
	}

	const primaryWeaponInfo_s* info = zoxMorvaneGame::GetPrimaryWeapon(ORBITAL_WEAPON);
	if (static_cast<int32_t>(m_cOrbitals.Length()) >= MAX_ORBITALS || !info) {
		return false;
	}
	// A cheat weapon that is named but not defined leaves the ordinary orbital in place.
	if ((CheatFlags() & PRIMARY_CHEAT_WEAPONS) && !info->cheatWeapon1.IsEmpty()) {
		if (const primaryWeaponInfo_s* cheat = zoxMorvaneGame::GetPrimaryWeapon(info->cheatWeapon1.c_str())) {
			info = cheat;
		}
	}
	zoxMorvaneOrbitalWeapon& orbital = m_cOrbitals.Add(zoxMorvaneOrbitalWeapon());
	orbital.Setup(this, info, info->ammo != nullptr ? &m_ammo.FindAdd(info->ammo) : nullptr);
	orbital.m_angle = 0.0f;
	orbital.m_ammo = PoolMax(info, 0);
	if (bike) {
		orbital.m_pParticle = zoxGame::cParticleManager->SpawnParticle(ORBITAL_SATELLITE_PARTICLE, bike,
			bike->m_vOrigin, zoxQuat(), zoxVec3(), static_cast<uint16_t>(bike->m_dwGroup));
	}
	// The count has changed, so the angles of all orbitals are dealt out again.
	SetupOrbitalRotation();
	zoxGameLocal* game = zoxGame::cLocal;
	if (static_cast<int32_t>(m_cOrbitals.Length()) == MAX_ORBITALS && game && game->IsClientPlayer(this) &&
		zoxSocial::cAchievements && !zoxSocial::cAchievements->IsUnlocked(ORBITALS_ACHIEVEMENT)) {
		zoxSocial::cAchievements->Unlock(ORBITALS_ACHIEVEMENT);
	}
	return true;
}

void zoxPlayer::SetupOrbitalRotation() {
	const uint32_t count = m_cOrbitals.Length();
	// Spreads the orbitals evenly over a full turn: four of them get 0, pi/2, pi and 3*pi/2.
	for (uint32_t j = 0; j < count; ++j) {
		m_cOrbitals[j].m_angle = static_cast<float>(j) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(count);
	}
}

void zoxPlayer::RemoveOrbital(uint32_t index) {
	if (index >= m_cOrbitals.Length()) {
		return;
	}
	// The satellite goes first, while the orbital that holds its particle still exists.
	m_cOrbitals[index].RemoveSatellite();
	m_cOrbitals.RemoveAt(index, 1);
}

void zoxPlayer::RemoveAllOrbitals() {
	while (!m_cOrbitals.IsEmpty()) {
		RemoveOrbital(m_cOrbitals.Length() - 1);
	}
}

// Scattering ----------------------------------------------------------------------------------------

zoxMorvanePickup* zoxPlayer::ScatterItemType(pickupInfo_s* info, bool randomTimeout) {
	zoxPuppet* bike = m_pActor.Get();
	if (!zoxNetwork::SimulatesHere() || !info || !bike) {
		return nullptr;
	}
	zoxRTTI* pickupClass = zoxObject::Get(info->className.c_str());
	if (!pickupClass) {
		return nullptr;
	}
	zoxVec3 direction(zoxRand::CFloat(), zoxRand::CFloat(), zoxRand::CFloat());
	direction.Normalize();
	const float speed = zoxRand::Range(SCATTER_SPEED_MIN, SCATTER_SPEED_MAX) * SCATTER_SPEED_FACTOR;
	// The life stays at -1 in game mode 0 and for callers that want no random timeout, such as the
	// bounty and flag drops.
	float life = -1.0f;
	if (randomTimeout && zoxGame::cLocal && zoxGame::cLocal->GetGameMode() != 0) {
		life = zoxRand::Range(-SCATTER_LIFE_SPREAD, SCATTER_LIFE_SPREAD) + SCATTER_LIFE_SPREAD;
	}
	return zoxMorvanePickup::SpawnPickup(pickupClass, info, bike->m_vOrigin, bike->m_dwGroup, direction, speed,
		false, life, nullptr);
}

// The order of the blocks is the order of priority, since they share one count against maxItems.
// Cell, bounty and flag are dropped without looking at that limit, yet they use it up.
void zoxPlayer::ScatterItems(uint32_t maxItems) {
	zoxPuppet* bike = m_pActor.Get();
	if (!zoxNetwork::SimulatesHere() || !bike) {
		return;
	}
	uint32_t count = 0;
	// Drops one pickup of the class when it is defined; counted even when the
	// pickup itself could not be made.
	auto drop = [&](const char* className, bool randomTimeout) -> zoxMorvanePickup* {
		pickupInfo_s* info = zoxMorvaneGame::GetPickupInfoZoxClassName(zoxStr(className));
		if (!info) {
			return nullptr;
		}
		count += 1;
		return ScatterItemType(info, randomTimeout);
	};
	const bool keepTimers = sv_keepPowerupDropTimers.GetBool();

	if (GoldenPowerCellActive(bike) && sv_canDropGoldenPowerCells.GetBool()) {
		zoxMorvanePickup* cell = drop("zoxMorvaneGoldenPowerCellPickup", true);
		if (cell && keepTimers) {
			cell->m_fPowerupTime = std::max(m_goldenPowerCell.timeLeft, 1.0f);
		}
		// With one tick left, the update ends the cell at once, unless the endless flag is set.
		// That restores the saved power level and orbitals, so the blocks below scatter the
		// player's own. The pickup had to copy the remaining time before this.
		m_goldenPowerCell.timeLeft = 1.0f;
		UpdateGoldenPowerCellState();
	}
	if (bike->m_dwShipFlags & SHIP_BOUNTY) {
		if (zoxMorvanePickup* bounty = drop("zoxMorvaneBountyPickup", false)) {
			bounty->m_fLife = CARRIED_DROP_LIFE;
		}
		// Cleared even when no pickup could be made, so the bike gives up the bounty either way.
		bike->m_dwShipFlags &= ~SHIP_BOUNTY;
	}
	if (bike->m_dwShipFlags & SHIP_FLAG) {
		if (zoxMorvanePickup* flag = drop("zoxMorvaneFlagPickup", false)) {
			flag->m_fLife = CARRIED_DROP_LIFE;
		}
		bike->m_dwShipFlags &= ~SHIP_FLAG;
	}

	// Primary weapons other than the default ones.
	zoxArray<zoxStr> dropped;
	// Default weapons and those without a pickup definition stay with the player. Names are
	// collected and taken away after the loop, so the array is not changed while it is walked.
	for (const zoxMorvanePrimaryWeapon& slot : m_primaries) {
		if (count >= maxItems) {
			break;
		}
		const primaryWeaponInfo_s* weapon = slot.m_pInfo;
		if (!weapon || weapon->bDefault) {
			continue;
		}
		if (pickupInfo_s* info = zoxMorvaneGame::GetPickupInfoFromPrimaryDef(weapon->name)) {
			count += 1;
			ScatterItemType(info, true);
			dropped.Add(weapon->name);
		}
	}
	for (const zoxStr& name : dropped) {
		TakePrimary(name);
	}

	// A bike in play drops a shield only if an earlier scatter is still running and it has shield
	// left; one out of play needs neither.
	if (count < maxItems && (!bike->m_bInPlay || (bike->m_scatterTime > 0.0f && bike->m_fShield > 0.0f))) {
		drop("zoxMorvaneShieldPickup", true);
	}

	dropped.Empty();
	for (const zoxMorvaneSecondaryWeapon& slot : m_secondaries) {
		if (count >= maxItems || !slot.m_pInfo || slot.Ammo() <= 0) {
			continue;
		}
		if (pickupInfo_s* info = zoxMorvaneGame::GetPickupInfoFromSecondaryDef(slot.m_pInfo->name)) {
			count += 1;
			ScatterItemType(info, true);
			dropped.Add(slot.m_pInfo->name);
		}
	}
	for (const zoxStr& name : dropped) {
		TakeSecondary(name);
	}

	int32_t cells = 0;
	for (int32_t i = 0; i < m_powerLevel; ++i) {
		const uint32_t before = count;
		if (count < maxItems) {
			drop("zoxMorvanePowerCell", true);
		}
		// A level is lost only for a cell that was counted. At power level 4 with room for three
		// more items, three cells fly out and level 1 remains.
		cells += count > before ? 1 : 0;
	}
	m_powerLevel = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(m_powerLevel) - cells, 0, MAX_POWER_LEVEL));

	// Each started portion of NITRO_PER_PICKUP makes one pickup, so two and a half portions give
	// three. The tank is drained even when there is no room left for pickups.
	while (m_nitro > 0.0f) {
		if (count < maxItems) {
			drop("zoxMorvaneNitroPickup", true);
		}
		m_nitro -= NITRO_PER_PICKUP;
	}

	if (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_STEALTH) {
		if (count < maxItems) {
			zoxMorvanePickup* stealth = drop("zoxMorvaneStealthPickup", true);
			// The pickup takes over the remaining time, at least 1, before the bike's timer is
			// cleared. The bike loses its stealth even without room for a pickup.
			if (stealth && keepTimers) {
				stealth->m_fPowerupTime = std::max(bike->m_stealthTime, 1.0f);
			}
		}
		bike->m_dwShipFlags &= ~zoxPuppet::OBJFLAG_STEALTH;
		bike->m_stealthTime = 0.0f;
	}

	// Invulnerability without the timed flag is not a powerup to throw, and stays on the bike.
	if ((bike->m_dwShipFlags & zoxPuppet::OBJFLAG_INVULNERABLE) && (bike->m_stateFlags & zoxPuppet::STATE_TIMED_INVUL)) {
		if (count < maxItems) {
			zoxMorvanePickup* invulnerable = drop("zoxMorvaneInvulnerabilityPickup", true);
			if (invulnerable && keepTimers) {
				invulnerable->m_fPowerupTime = std::max(bike->m_invulTime, 1.0f);
			}
		}
		bike->m_dwShipFlags &= ~zoxPuppet::OBJFLAG_INVULNERABLE;
		bike->m_stateFlags &= ~zoxPuppet::STATE_TIMED_INVUL;
		bike->m_invulTime = 0.0f;
	}

	uint32_t orbitals = 0;
	for (uint32_t i = 0; i < m_cOrbitals.Length(); ++i) {
		const uint32_t before = count;
		if (count < maxItems) {
			drop("zoxMorvaneOrbitFlareboltPickup", true);
		}
		// Only counted here and removed afterwards, so the length the loop runs to stays fixed.
		// Orbitals beyond the limit are kept.
		orbitals += count > before ? 1 : 0;
	}
	for (uint32_t i = 0; i < orbitals; ++i) {
		RemoveOrbital(m_cOrbitals.Length() - 1);
	}
}

// Save --------------------------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const zoxPlayer::goldenPowerCellInfo_s& cell) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(cell.savedPowerLevel);
	nested.AddValue(cell.timeLeft);
	for (int32_t saved : cell.savedOrbitalAmmo) {
		nested.AddValue(saved);
	}
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxPlayer::goldenPowerCellInfo_s& cell, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	// Reads in the order the save operator wrote. The first value that fails stops the rest, which
	// keep what they held, and the result is false.
	bool ok = nested.NextValue(cell.savedPowerLevel) && nested.NextValue(cell.timeLeft);
	for (int32_t& saved : cell.savedOrbitalAmmo) {
		ok = ok && nested.NextValue(saved);
	}
	return ok;
}
