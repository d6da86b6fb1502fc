// What the HUD reads of a player, answered from the player's least fields:
// weapons by name with their ammunition pools, the orbital count (the guns
// spread evenly, turning with the player's ticks), the power level, and the
// split-screen cells of the local clients (at whole multiples of the cell
// size, so an odd window leaves its last pixels uncovered).
#include "game/hudWidgets/zoxMorvaneHudPlayerView.h"

#include "game/zoxGameLocal.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "game/zoxWeaponDefinitions.h"

namespace {

constexpr float ORBITAL_TURN_PER_TICK = 0.05f;
constexpr float TWO_PI = 6.28318531f;

struct cell_s {
	int32_t x;
	int32_t y;
};

}

void zoxMorvaneHudPlayerView::ViewRect(const zoxPlayer* player, int32_t windowWidth, int32_t windowHeight, int32_t& x,
	int32_t& y, int32_t& width, int32_t& height) {
	// The window, as the layout table names it.
	const int32_t w = windowWidth;
	const int32_t h = windowHeight;
	x = 0;
	y = 0;
	width = w;
	height = h;
	zoxGameLocal* game = zoxGame::cLocal;
	if (!player || !game) {
		return;
	}
	const int32_t slot = game->GetLocalClientIDFromPlayer(const_cast<zoxPlayer*>(player));
	int32_t count = 0;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		count += game->GetLocalPlayerActive(local) ? 1 : 0;
	}
	if (slot < 0 || count < 2 || count > 8) {
		return;
	}
	switch (count) {
	case 2:
		height = h / 2;
		y = slot == 0 ? 0 : h / 2;
		return;
	case 3:
		height = h / 2;
		if (slot == 0) {
			return;
		}
		width = w / 2;
		y = h / 2;
		x = slot == 2 ? w / 2 : 0;
		return;
	case 4: {
		width = w / 2;
		height = h / 2;
		const cell_s cells[4] = {{0, 0}, {w / 2, 0}, {0, h / 2}, {w / 2, h / 2}};
		if (slot < 4) {
			x = cells[slot].x;
			y = cells[slot].y;
		}
		return;
	}
	case 5:
	case 6: {
		width = w / 3;
		height = h / 2;
		const cell_s cells[6] = {{0, 0}, {w / 3, 0}, {2 * (w / 3), 0}, {0, h / 2}, {w / 3, h / 2}, {2 * (w / 3), h / 2}};
		if (slot < 6) {
			x = cells[slot].x;
			y = cells[slot].y;
		}
		return;
	}
	default: {
		width = w / 3;
		height = h / 3;
		const cell_s cells[8] = {{0, 0}, {w / 3, 0}, {2 * (w / 3), 0}, {0, h / 3}, {2 * (w / 3), h / 3}, {0, 2 * (h / 3)},
			{w / 3, 2 * (h / 3)}, {2 * (w / 3), 2 * (h / 3)}};
		x = cells[slot].x;
		y = cells[slot].y;
		return;
	}
	}
}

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

const primaryWeaponInfo_s* PrimaryDefinition(int32_t slot) {
	return slot >= 0 && slot < 128 ? zoxMorvaneGame::GetPrimaryWeaponFromSlot(static_cast<signed char>(slot)) : nullptr;
}

const secondaryWeaponInfo_s* SecondaryDefinition(int32_t slot) {
	return slot >= 0 && slot < 128 ? zoxMorvaneGame::GetSecondaryWeaponFromSlot(static_cast<signed char>(slot))
									: nullptr;
}

}

bool zoxMorvaneHudPlayerView::PrimarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon) {
	const primaryWeaponInfo_s* info = PrimaryDefinition(slot);
	const int32_t index = player && info ? IndexOf(player->m_primaryWeapons, info->name) : -1;
	if (index < 0) {
		return false;
	}
	zoxPlayer* owner = const_cast<zoxPlayer*>(player);
	const int32_t current = owner->m_iCurrentPrimary;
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
	weapon.ammo = index < static_cast<int32_t>(player->m_secondaryCounts.Length()) ? player->m_secondaryCounts[index] : 0;
	weapon.maxAmmo = zoxPlayer::MAX_SECONDARY_COUNT;
	weapon.isDefault = info->bDefault;
	weapon.targetingHud = info->bTargetingHud;
	weapon.weaponClass = info->weaponClass;
	return true;
}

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

float zoxMorvaneHudPlayerView::OrbitalAngle(const zoxPlayer* player, int32_t orbital) {
	const int32_t count = OrbitalCount(player);
	if (count <= 0) {
		return 0.0f;
	}
	return TWO_PI * static_cast<float>(orbital) / static_cast<float>(count) +
		ORBITAL_TURN_PER_TICK * static_cast<float>(player->m_iTicks);
}

int32_t zoxMorvaneHudPlayerView::PowerLevel(const zoxPlayer* player) {
	return player ? player->m_powerLevel : 0;
}

int32_t zoxMorvaneHudPlayerView::LifeState(const zoxPlayer* player) {
	if (!player || !player->m_pActor.IsValid()) {
		return -1;
	}
	return player->m_pActor->m_deathState;
}
