// What the HUD reads of a player, answered from the player's own fields: the
// view rectangle its tick (or the frame) took, weapons by name with their
// ammunition pools (the player's weapon lists until the weapon classes
// replace them), each orbital's angle, the power level and the bike's
// life state.
#include "game/hudWidgets/zoxMorvaneHudPlayerView.h"

#include "game/zoxGameLocal.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "game/zoxWeaponDefinitions.h"

// Starts from the whole window and replaces all four values together, so a null player or a view
// with a width or height of 0 or less never mixes the two rectangles.
void zoxMorvaneHudPlayerView::ViewRect(const zoxPlayer* player, int32_t windowWidth, int32_t windowHeight, int32_t& x,
	int32_t& y, int32_t& width, int32_t& height) {
	x = 0;
	y = 0;
	width = windowWidth;
	height = windowHeight;
	// The rectangle the player's own view took this frame (UpdateViewport).
	if (player && player->m_viewWidth > 0 && player->m_viewHeight > 0) {
		x = player->m_viewX;
		y = player->m_viewY;
		width = player->m_viewWidth;
		height = player->m_viewHeight;
	}
}

// Fills weapon for the entry at m_iCurrentPrimary; an index outside the list answers false and
// leaves weapon untouched. The count is found by name: the definition gives the ammunition,
// m_ammoNames its position and m_ammoCounts the number there. A weapon without a definition or
// ammunition keeps the weapon_s default count and MAX_AMMO. isDefault isn't set here; PrimarySlot
// adds it.
bool zoxMorvaneHudPlayerView::CurrentPrimary(const zoxPlayer* player, weapon_s& weapon) {
	if (!player || player->m_iCurrentPrimary < 0 ||
		player->m_iCurrentPrimary >= static_cast<int32_t>(player->m_primaryWeapons.Length())) {
		return false;
	}
	const zoxStr& name = player->m_primaryWeapons[player->m_iCurrentPrimary];
	weapon = weapon_s();
	weapon.name = name.c_str();
	weapon.maxAmmo = zoxPlayer::MAX_AMMO;
	const primaryWeaponInfo_s* info = g_cPrimWeaponInfo.m_weapons.Find(name.c_str());
	if (info && info->ammo) {
		weapon.maxAmmo = info->ammo->maximum;
		for (uint32_t i = 0; i < player->m_ammoNames.Length(); ++i) {
			if (player->m_ammoNames[i] == info->ammo->name) {
				weapon.ammo = player->m_ammoCounts[i];
			}
		}
	}
	return true;
}

// Unlike a primary, a secondary has its own count, stored at the same index as its name. Without a
// definition the flags and the class keep their weapon_s defaults and the answer is still true.
bool zoxMorvaneHudPlayerView::CurrentSecondary(const zoxPlayer* player, weapon_s& weapon) {
	if (!player || player->m_iCurrentSecondary < 0 ||
		player->m_iCurrentSecondary >= static_cast<int32_t>(player->m_secondaryWeapons.Length())) {
		return false;
	}
	weapon = weapon_s();
	weapon.name = player->m_secondaryWeapons[player->m_iCurrentSecondary].c_str();
	weapon.ammo = player->m_secondaryCounts[player->m_iCurrentSecondary];
	weapon.maxAmmo = zoxPlayer::MAX_SECONDARY_COUNT;
	if (const secondaryWeaponInfo_s* info = g_cSecondaryWeaponInfo.m_weapons.Find(weapon.name)) {
		weapon.isDefault = info->bDefault;
		weapon.targetingHud = info->bTargetingHud;
		weapon.weaponClass = info->weaponClass;
	}
	return true;
}

namespace {

int32_t IndexOf(const zoxArray<zoxStr>& names, const zoxStr& name) {
	for (uint32_t i = 0; i < names.Length(); ++i) {
		if (names[i] == name) {
			return static_cast<int32_t>(i);
		}
	}
	return -1;
}

// The range check comes before the narrowing to signed char: 200 would otherwise typically turn
// into -56 and ask for another slot.
const primaryWeaponInfo_s* PrimaryDefinition(int32_t slot) {
	return slot >= 0 && slot < 128 ? zoxMorvaneGame::GetPrimaryWeaponFromSlot(static_cast<signed char>(slot)) : nullptr;
}

const secondaryWeaponInfo_s* SecondaryDefinition(int32_t slot) {
	return slot >= 0 && slot < 128 ? zoxMorvaneGame::GetSecondaryWeaponFromSlot(static_cast<signed char>(slot))
									: nullptr;
}

}

// A slot numbers a definition, not a place in the player's list, so the definition's name is
// looked up there: if the player's first weapon is the one of slot 3, index is 0. False means no
// such definition or a weapon the player doesn't carry.
bool zoxMorvaneHudPlayerView::PrimarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon) {
	const primaryWeaponInfo_s* info = PrimaryDefinition(slot);
	const int32_t index = player && info ? IndexOf(player->m_primaryWeapons, info->name) : -1;
	if (index < 0) {
		return false;
	}
	zoxPlayer* owner = const_cast<zoxPlayer*>(player);
	const int32_t current = owner->m_iCurrentPrimary;
	// CurrentPrimary reads the weapon at the current index, so that index is switched for the call
	// and put back right after. A return added between the two assignments would leave the player
	// with another weapon selected.
	owner->m_iCurrentPrimary = index;
	CurrentPrimary(player, weapon);
	owner->m_iCurrentPrimary = current;
	weapon.isDefault = info->bDefault;
	return true;
}

bool zoxMorvaneHudPlayerView::SecondarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon) {
	const secondaryWeaponInfo_s* info = SecondaryDefinition(slot);
	const int32_t index = player && info ? IndexOf(player->m_secondaryWeapons, info->name) : -1;
	if (index < 0) {
		return false;
	}
	weapon = weapon_s();
	weapon.name = player->m_secondaryWeapons[index].c_str();
	// A weapon past the end of the counts reads as 0.
	weapon.ammo = index < static_cast<int32_t>(player->m_secondaryCounts.Length()) ? player->m_secondaryCounts[index] : 0;
	weapon.maxAmmo = zoxPlayer::MAX_SECONDARY_COUNT;
	weapon.isDefault = info->bDefault;
	weapon.targetingHud = info->bTargetingHud;
	weapon.weaponClass = info->weaponClass;
	return true;
}

// Stores the position in the player's own list, which CurrentPrimary reads. A weapon the player
// doesn't carry changes nothing and isn't reported.
void zoxMorvaneHudPlayerView::SelectPrimary(zoxPlayer* player, int32_t slot) {
	const primaryWeaponInfo_s* info = PrimaryDefinition(slot);
	const int32_t index = player && info ? IndexOf(player->m_primaryWeapons, info->name) : -1;
	if (index >= 0) {
		player->m_iCurrentPrimary = index;
	}
}

void zoxMorvaneHudPlayerView::SelectSecondary(zoxPlayer* player, int32_t slot) {
	const secondaryWeaponInfo_s* info = SecondaryDefinition(slot);
	const int32_t index = player && info ? IndexOf(player->m_secondaryWeapons, info->name) : -1;
	if (index >= 0) {
		player->m_iCurrentSecondary = index;
	}
}

int32_t zoxMorvaneHudPlayerView::OrbitalCount(const zoxPlayer* player) {
	return player ? static_cast<int32_t>(player->m_cOrbitals.Length()) : 0;
}

// OrbitalCount is 0 for a null player, so the range check then refuses every index and the player
// isn't dereferenced.
float zoxMorvaneHudPlayerView::OrbitalAngle(const zoxPlayer* player, int32_t orbital) {
	if (orbital < 0 || orbital >= OrbitalCount(player)) {
		return 0.0f;
	}
	return player->m_cOrbitals[static_cast<uint32_t>(orbital)].m_angle;
}

int32_t zoxMorvaneHudPlayerView::PowerLevel(const zoxPlayer* player) {
	return player ? player->m_powerLevel : 0;
}

// -1 stands for no player or no valid actor.
int32_t zoxMorvaneHudPlayerView::LifeState(const zoxPlayer* player) {
	if (!player || !player->m_pActor.IsValid()) {
		return -1;
	}
	return player->m_pActor->m_deathState;
}
