// The player's weapon operations: giving and taking weapons, cycling and
// selecting, the announcement, the shared ammunition.
#include "framework/zoxAssert.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBikeComp.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/player/zoxMorvaneWeapon.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"

#include <algorithm>

namespace {

// These are bits of the game's cheat flags. While the bit for its kind is set, SelectPrimary or
// SelectSecondary also steps the chosen weapon's cheat offset.
constexpr uint32_t SLOTS_PRIMARY_CHEATS = 0x20;
constexpr uint32_t SLOTS_SECONDARY_CHEATS = 0x40;

// Without a local game no flag reads as set, so selecting works but leaves the cheat offset alone.
uint32_t SlotsCheatFlags() {
	return zoxGame::cLocal != nullptr ? zoxGame::cLocal->GetCheatFlags() : 0u;
}

// Tick strips blocked buttons from this same word, so from then on a blocked fire button reads as
// not held and does not stop a weapon change.
bool Holds(const zoxPlayer& player, int32_t action) {
	return (player.m_cmd.m_buttons & (1u << action)) != 0;
}

// Visits from slot s in steps of step, wrapping, up to and including s.
template <typename W, typename Accept>
W* FindFrom(zoxArray<W>& slots, W* current, int32_t step, Accept accept) {
	// current must point into slots, because the start index comes from pointer subtraction. With
	// no slots the loop does not run and the result is null.
	const int32_t count = static_cast<int32_t>(slots.Length());
	const int32_t start = static_cast<int32_t>(current - slots.Data());
	for (int32_t k = 1; k <= count; ++k) {
		// C++ keeps the sign of a negative remainder, hence the second addition and modulo. With 5
		// slots, start 0 and step -1, the first visit is -1 % 5 = -1, then (-1 + 5) % 5 = 4. At k
		// = count the index is start again, so the current slot is tried last.
		W& slot = slots[static_cast<uint32_t>(((start + step * k) % count + count) % count)];
		if (accept(slot)) {
			return &slot;
		}
	}
	return nullptr;
}

// The bike computer's voice replaces the select sound: the sound is played only when the computer
// is off or does not announce weapons, and then only if the player has a bike.
void Announce(zoxPlayer& player, const char* prefix) {
	zoxMorvaneBikeComp& computer = zoxMorvaneGame::BikeComp();
	if (computer.IsEnabled() && computer.AnnouncesSelectedWeapon()) {
		const int32_t slot = zoxGame::cLocal != nullptr ? zoxGame::cLocal->GetLocalClientIDFromPlayer(&player) : -1;
		computer.PlayVoice(slot, prefix);
		return;
	}
	if (zoxPuppet* bike = player.m_pActor.Get()) {
		bike->PlaySFX(zoxMorvaneSoundRefs::SOUND_WEAPON_SELECT, false, -1.0f);
	}
}

}

int32_t zoxPlayer::AmmoOf(const primaryAmmoInfo_s* pool) const {
	// The cast only satisfies the map's key type; the pool is not changed. A pool that has no
	// entry yet counts as 0, and unlike FindAdd this lookup creates none.
	const int32_t* count = pool != nullptr ? m_ammo.Find(const_cast<primaryAmmoInfo_s*>(pool)) : nullptr;
	return count != nullptr ? *count : 0;
}

// Returns true only if the player gained something. A weapon already owned is topped up to its
// pool's maximum without becoming current: with a maximum of 200 and 150 held the count becomes
// 200 and the result is true, and a second call returns false. A new weapon takes over the slot
// its definition names, fills its pool and becomes current.
bool zoxPlayer::GivePrimary(const zoxStr& name) {
	const primaryWeaponInfo_s* info = zoxMorvaneGame::GetPrimaryWeapon(name.c_str());
	// selectSlot is used as an array index below, so a definition that names no existing slot is
	// refused here.
	if (info == nullptr || info->selectSlot < 0 || static_cast<uint32_t>(info->selectSlot) >= m_primaries.Length()) {
		return false;
	}
	for (zoxMorvanePrimaryWeapon& slot : m_primaries) {
		if (!slot.m_bOwned || slot.m_pInfo != info) {
			continue;
		}
		if (info->ammo != nullptr && slot.m_pAmmo != nullptr && *slot.m_pAmmo < info->ammo->maximum) {
			*slot.m_pAmmo = info->ammo->maximum;
			return true;
		}
		return false;
	}
	// FindAdd creates the entry or returns the one other weapons already share, so filling it
	// below refills those weapons too. A definition without a pool leaves the slot's pointer null.
	int32_t* pool = info->ammo != nullptr ? &m_ammo.FindAdd(info->ammo) : nullptr;
	zoxMorvanePrimaryWeapon& slot = m_primaries[static_cast<uint32_t>(info->selectSlot)];
	slot.Setup(this, info, pool);
	if (pool != nullptr) {
		*pool = info->ammo->maximum;
	}
	m_pCurrentPrimary = &slot;
	return true;
}

// The count belongs to the slot, so amount is added there and capped. With a maximum of 10, 8 held
// and 5 given, the count becomes 10 and the result is true; giving 5 more leaves 10 and returns
// false. A weapon not yet owned becomes current and returns true whatever the amount.
bool zoxPlayer::GiveSecondary(const zoxStr& name, int32_t amount) {
	const secondaryWeaponInfo_s* info = zoxMorvaneGame::GetSecondaryWeapon(name.c_str());
	if (info == nullptr || info->selectSlot < 0 || static_cast<uint32_t>(info->selectSlot) >= m_secondaries.Length()) {
		return false;
	}
	for (zoxMorvaneSecondaryWeapon& slot : m_secondaries) {
		if (slot.m_bOwned && slot.m_pInfo == info) {
			// Taken before the addition, since afterwards a full slot and one just filled look the
			// same.
			const bool room = slot.m_ammo < info->maxAmmo;
			slot.m_ammo = std::min(slot.m_ammo + amount, info->maxAmmo);
			return room;
		}
	}
	zoxMorvaneSecondaryWeapon& slot = m_secondaries[static_cast<uint32_t>(info->selectSlot)];
	slot.Setup(this, info, std::min(amount, info->maxAmmo));
	m_pCurrentSecondary = &slot;
	return true;
}

// No weapon has to be owned: the pool entry is created on demand and a weapon that draws on it
// shares the count. A full pool returns false and stays unchanged.
bool zoxPlayer::GiveAmmo(const zoxStr& name, int32_t count) {
	primaryAmmoInfo_s* pool = zoxMorvaneGame::GetPrimaryAmmo(name.c_str());
	if (pool == nullptr) {
		return false;
	}
	int32_t& held = m_ammo.FindAdd(pool);
	if (held >= pool->maximum) {
		return false;
	}
	held = std::min(held + count, pool->maximum);
	return true;
}

// Default weapons are passed over, so the fallback that CyclePrimary relies on cannot be lost this
// way. The slot keeps its definition and pool pointer; only the ownership flag goes.
void zoxPlayer::TakePrimary(uint32_t weaponID) {
	zoxMorvanePrimaryWeapon* found = nullptr;
	for (zoxMorvanePrimaryWeapon& slot : m_primaries) {
		if (slot.m_bOwned && slot.m_pInfo != nullptr && !slot.m_pInfo->bDefault && slot.m_pInfo->weaponID == weaponID) {
			found = &slot;
			break;
		}
	}
	if (found == nullptr || found->m_pInfo->selectSlot < 0) {
		return;
	}
	if (found == m_pCurrentPrimary) {
		// Forced, so that a held fire button does not prevent the change, a default weapon is
		// accepted even when empty, and nothing is announced.
		CycleNextPrimary(true);
	}
	// Only the simulating side sends the message.
	if (zoxNetwork::SimulatesHere() && zoxNetworkMessages::cMessages != nullptr) {
		zoxNetworkMessages::cMessages->TakePrimary(m_playerID, weaponID);
	}
	// The pool stays: other weapons may draw on it.
	found->m_bOwned = false;
}

void zoxPlayer::TakePrimary(const zoxStr& name) {
	const primaryWeaponInfo_s* info = zoxMorvaneGame::GetPrimaryWeapon(name.c_str());
	if (info != nullptr && !info->bDefault) {
		TakePrimary(info->weaponID);
	}
}

// There is no test for a default weapon here, so the default secondary can be taken as well. The
// slot's count is cleared with the ownership because no other weapon draws on it.
void zoxPlayer::TakeSecondary(uint32_t weaponID) {
	zoxMorvaneSecondaryWeapon* found = nullptr;
	for (zoxMorvaneSecondaryWeapon& slot : m_secondaries) {
		if (slot.m_bOwned && slot.m_pInfo != nullptr && slot.m_pInfo->weaponID == weaponID) {
			found = &slot;
			break;
		}
	}
	if (found == nullptr || found->m_pInfo->selectSlot < 0) {
		return;
	}
	if (zoxNetwork::SimulatesHere() && zoxNetworkMessages::cMessages != nullptr) {
		zoxNetworkMessages::cMessages->TakeSecondary(m_playerID, weaponID);
	}
	CycleNextSecondary(true);
	found->m_bOwned = false;
	found->m_ammo = 0;
}

void zoxPlayer::TakeSecondary(const zoxStr& name) {
	if (const secondaryWeaponInfo_s* info = zoxMorvaneGame::GetSecondaryWeapon(name.c_str())) {
		TakeSecondary(info->weaponID);
	}
}

void zoxPlayer::CycleNextPrimary(bool forced) {
	CyclePrimary(1, forced);
}

void zoxPlayer::CyclePrevPrimary(bool forced) {
	CyclePrimary(-1, forced);
}

void zoxPlayer::CycleNextSecondary(bool forced) {
	CycleSecondary(1, forced);
}

void zoxPlayer::CyclePrevSecondary(bool forced) {
	CycleSecondary(-1, forced);
}

// Moves to the nearest owned weapon with ammunition in the direction of step. If that changes
// nothing and all pools are empty, the player ends up on an owned default weapon. Forced calls
// ignore the fire button, accept an empty default weapon and stay silent.
void zoxPlayer::CyclePrimary(int32_t step, bool forced) {
	zoxMorvanePrimaryWeapon* current = m_pCurrentPrimary;
	if (current == nullptr || (!forced && Holds(*this, zoxPlayerCmd::ACTION_FIREPRIMARY)) ||
		current->m_pInfo == nullptr || current->m_pInfo->selectSlot < 0) {
		return;
	}
	// The definition is kept for comparison because the search may come back to the slot it
	// started from, and that must not be announced as a change.
	const primaryWeaponInfo_s* before = current->m_pInfo;
	zoxMorvanePrimaryWeapon* next = FindFrom(m_primaries, current, step, [forced](zoxMorvanePrimaryWeapon& slot) {
		return slot.m_bOwned && slot.m_pInfo != nullptr && (slot.Ammo() > 0 || (forced && slot.m_pInfo->bDefault));
	});
	if (next != nullptr) {
		m_pCurrentPrimary = next;
		// This also runs when the search returns the current slot, so cycling with a single usable
		// weapon still steps its cheat offset 0, 1, 2 and back to 0.
		next->IncCheatOffset();
	}
	if (m_pCurrentPrimary->m_pInfo != before && !forced) {
		BikeCompSelectPrimary();
		return;
	}
	// The fallback below is only for a player whose pools are all empty; while any slot's pool
	// holds ammunition, the choice made above stands.
	const bool anyAmmo = std::any_of(m_primaries.begin(), m_primaries.end(),
		[](const zoxMorvanePrimaryWeapon& slot) { return slot.m_pAmmo != nullptr && *slot.m_pAmmo > 0; });
	if (anyAmmo) {
		return;
	}
	for (zoxMorvanePrimaryWeapon& slot : m_primaries) {
		if (slot.m_bOwned && slot.m_pInfo != nullptr && slot.m_pInfo->bDefault) {
			m_pCurrentPrimary = &slot;
			slot.IncCheatOffset();
			return;
		}
	}
	// Reached only with empty pools and no owned default weapon, which breaks the rule that a
	// player keeps a default primary.
	zoxAssert(!"0");
}

// Secondaries have no default to fall back on: when none has ammunition, the current one stays
// selected although it is empty.
void zoxPlayer::CycleSecondary(int32_t step, bool forced) {
	zoxMorvaneSecondaryWeapon* current = m_pCurrentSecondary;
	if (current == nullptr || (!forced && Holds(*this, zoxPlayerCmd::ACTION_FIRESECONDARY)) ||
		current->m_pInfo == nullptr || current->m_pInfo->selectSlot < 0) {
		return;
	}
	const secondaryWeaponInfo_s* before = current->m_pInfo;
	zoxMorvaneSecondaryWeapon* next = FindFrom(m_secondaries, current, step, [](zoxMorvaneSecondaryWeapon& slot) {
		return slot.m_bOwned && slot.m_pInfo != nullptr && slot.Ammo() > 0;
	});
	if (next != nullptr) {
		m_pCurrentSecondary = next;
		next->IncCheatOffset();
	}
	if (m_pCurrentSecondary->m_pInfo != before && !forced) {
		BikeCompSelectSecondary();
	}
}

// Goes straight to a slot without testing ammunition, so an empty weapon can be chosen. A slot
// that is out of range or not owned leaves the current weapon in place, and only a change of
// definition is announced.
void zoxPlayer::CycleToPrimary(int32_t slot, bool forced) {
	if (m_pCurrentPrimary == nullptr || (!forced && Holds(*this, zoxPlayerCmd::ACTION_FIREPRIMARY))) {
		return;
	}
	const primaryWeaponInfo_s* before = m_pCurrentPrimary->m_pInfo;
	if (slot >= 0 && static_cast<uint32_t>(slot) < m_primaries.Length()) {
		zoxMorvanePrimaryWeapon& target = m_primaries[static_cast<uint32_t>(slot)];
		if (target.m_pInfo != nullptr && target.m_bOwned) {
			m_pCurrentPrimary = &target;
			target.IncCheatOffset();
		}
	}
	if (m_pCurrentPrimary->m_pInfo != before && !forced) {
		BikeCompSelectPrimary();
	}
}

void zoxPlayer::CycleToSecondary(int32_t slot, bool forced) {
	if (m_pCurrentSecondary == nullptr || (!forced && Holds(*this, zoxPlayerCmd::ACTION_FIRESECONDARY))) {
		return;
	}
	const secondaryWeaponInfo_s* before = m_pCurrentSecondary->m_pInfo;
	if (slot >= 0 && static_cast<uint32_t>(slot) < m_secondaries.Length()) {
		zoxMorvaneSecondaryWeapon& target = m_secondaries[static_cast<uint32_t>(slot)];
		if (target.m_pInfo != nullptr && target.m_bOwned) {
			m_pCurrentSecondary = &target;
			target.IncCheatOffset();
		}
	}
	if (m_pCurrentSecondary->m_pInfo != before && !forced) {
		BikeCompSelectSecondary();
	}
}

// Unlike CycleToPrimary, this announces the weapon even if it was already current, and steps the
// cheat offset only while the cheat flag is set.
void zoxPlayer::SelectPrimary(int32_t slot) {
	if (m_pCurrentPrimary == nullptr || Holds(*this, zoxPlayerCmd::ACTION_FIRESECONDARY) || slot < 0 ||
		static_cast<uint32_t>(slot) >= m_primaries.Length() || !m_primaries[static_cast<uint32_t>(slot)].m_bOwned) {
		return;
	}
	m_pCurrentPrimary = &m_primaries[static_cast<uint32_t>(slot)];
	if (SlotsCheatFlags() & SLOTS_PRIMARY_CHEATS) {
		m_pCurrentPrimary->IncCheatOffset();
	}
	BikeCompSelectPrimary();
}

void zoxPlayer::SelectSecondary(int32_t slot) {
	// The secondary fire button blocks both wheels.
	if (m_pCurrentSecondary == nullptr || Holds(*this, zoxPlayerCmd::ACTION_FIRESECONDARY) || slot < 0 ||
		static_cast<uint32_t>(slot) >= m_secondaries.Length() || !m_secondaries[static_cast<uint32_t>(slot)].m_bOwned) {
		return;
	}
	m_pCurrentSecondary = &m_secondaries[static_cast<uint32_t>(slot)];
	// Choosing the same slot repeatedly walks through its variants: offset 2 is followed by 0, the
	// regular definition.
	if (SlotsCheatFlags() & SLOTS_SECONDARY_CHEATS) {
		m_pCurrentSecondary->IncCheatOffset();
	}
	BikeCompSelectSecondary();
}

void zoxPlayer::BikeCompSelectPrimary() {
	if (m_pCurrentPrimary != nullptr && m_pCurrentPrimary->m_pInfo != nullptr) {
		Announce(*this, m_pCurrentPrimary->m_pInfo->bikeCompPrefix.c_str());
	}
}

void zoxPlayer::BikeCompSelectSecondary() {
	if (m_pCurrentSecondary != nullptr && m_pCurrentSecondary->m_pInfo != nullptr) {
		Announce(*this, m_pCurrentSecondary->m_pInfo->bikeCompPrefix.c_str());
	}
}

// Looks through the slots and not the ammunition map, so a pool that no slot points at does not
// count, nor does a weapon without a pool. With no slots at all the result is true.
bool zoxPlayer::PrimaryAmmoFullyDepleted() const {
	return std::none_of(m_primaries.begin(), m_primaries.end(),
		[](const zoxMorvanePrimaryWeapon& slot) { return slot.m_pAmmo != nullptr && *slot.m_pAmmo > 0; });
}
