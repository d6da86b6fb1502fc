// What the HUD reads of a player, answered from the player's own fields: the
// view rectangle its tick (or the frame) took, the weapons of its slots with
// their ammunition, each orbital's angle, the power level and the bike's
// life state.
#include "game/hud/zoxMorvaneHudPlayerView.h"

#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"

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

namespace {

void Describe(const zoxMorvanePrimaryWeapon& primary, zoxMorvaneHudPlayerView::weapon_s& weapon) {
	weapon = zoxMorvaneHudPlayerView::weapon_s();
	weapon.name = primary.GetName();
	weapon.displayName = primary.m_pInfo->displayName.c_str();
	weapon.ammo = primary.Ammo();
	weapon.maxAmmo = primary.m_pInfo->ammo ? primary.m_pInfo->ammo->maximum : 0;
	weapon.heat = primary.m_heat;
	weapon.charge = primary.m_charge;
	weapon.isDefault = primary.m_pInfo->bDefault;
}

void Describe(const zoxMorvaneSecondaryWeapon& secondary, zoxMorvaneHudPlayerView::weapon_s& weapon) {
	weapon = zoxMorvaneHudPlayerView::weapon_s();
	weapon.name = secondary.GetName();
	weapon.displayName = secondary.m_pInfo->displayName.c_str();
	weapon.ammo = secondary.Ammo();
	weapon.maxAmmo = secondary.m_pInfo->maxAmmo;
	weapon.isDefault = secondary.m_pInfo->bDefault;
	weapon.targetingHud = secondary.m_pInfo->bTargetingHud;
	weapon.weaponClass = secondary.m_pInfo->weaponClass;
}

// The player's weapon of a select slot, when the player owns one there.
template <typename W>
const W* Owned(const zoxArray<W>& slots, int32_t slot) {
	if (slot < 0 || static_cast<uint32_t>(slot) >= slots.Length()) {
		return nullptr;
	}
	const W& weapon = slots[static_cast<uint32_t>(slot)];
	return weapon.m_bOwned && weapon.m_pInfo ? &weapon : nullptr;
}

}

bool zoxMorvaneHudPlayerView::CurrentPrimary(const zoxPlayer* player, weapon_s& weapon) {
	const zoxMorvanePrimaryWeapon* primary = player ? player->CurrentPrimary() : nullptr;
	if (!primary || !primary->m_pInfo) {
		return false;
	}
	Describe(*primary, weapon);
	return true;
}

bool zoxMorvaneHudPlayerView::CurrentSecondary(const zoxPlayer* player, weapon_s& weapon) {
	const zoxMorvaneSecondaryWeapon* secondary = player ? player->CurrentSecondary() : nullptr;
	if (!secondary || !secondary->m_pInfo) {
		return false;
	}
	Describe(*secondary, weapon);
	return true;
}

bool zoxMorvaneHudPlayerView::PrimarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon) {
	const zoxMorvanePrimaryWeapon* primary = player ? Owned(player->m_primaries, slot) : nullptr;
	if (!primary) {
		return false;
	}
	Describe(*primary, weapon);
	return true;
}

bool zoxMorvaneHudPlayerView::SecondarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon) {
	const zoxMorvaneSecondaryWeapon* secondary = player ? Owned(player->m_secondaries, slot) : nullptr;
	if (!secondary) {
		return false;
	}
	Describe(*secondary, weapon);
	return true;
}

void zoxMorvaneHudPlayerView::SelectPrimary(zoxPlayer* player, int32_t slot) {
	if (player && Owned(player->m_primaries, slot)) {
		player->SelectPrimary(slot);
	}
}

void zoxMorvaneHudPlayerView::SelectSecondary(zoxPlayer* player, int32_t slot) {
	if (player && Owned(player->m_secondaries, slot)) {
		player->SelectSecondary(slot);
	}
}

int32_t zoxMorvaneHudPlayerView::OrbitalCount(const zoxPlayer* player) {
	return player ? static_cast<int32_t>(player->m_cOrbitals.Length()) : 0;
}

float zoxMorvaneHudPlayerView::OrbitalAngle(const zoxPlayer* player, int32_t orbital) {
	if (orbital < 0 || orbital >= OrbitalCount(player)) {
		return 0.0f;
	}
	return player->m_cOrbitals[static_cast<uint32_t>(orbital)].m_angle;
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
