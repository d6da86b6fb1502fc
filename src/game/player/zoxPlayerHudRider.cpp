// What the HUD reads of a player, answered from the player's own fields: the
// view rectangle its tick (or the frame) took, the weapons of its slots with
// their ammunition, each orbital's angle, the power level and the bike's
// life state; and the riders by number for the HUD.
#include "game/player/zoxPlayer.h"
#include "game/player/zoxMorvanePlayers.h"

#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/hud/zoxMorvaneHudRider.h"
#include "game/player/zoxPuppet.h"

// The HUD tests the bike's bits by its own names.
static_assert(zoxMorvaneHudRider::BIKE_STATE_AUTOMAP == zoxPuppet::STATE_AUTOMAP);
// HudBikeState hands out m_stateFlags unconverted, so a bit that differed between the two classes
// would make the HUD read another state. These checks stop the build instead.
static_assert(zoxMorvaneHudRider::BIKE_STATE_REAR_VIEW == zoxPuppet::STATE_REARVIEW);
static_assert(zoxMorvaneHudRider::BIKE_FLAG_STEALTH == zoxPuppet::OBJFLAG_STEALTH);
static_assert(zoxMorvaneHudRider::BIKE_FLAG_INVULNERABLE == zoxPuppet::OBJFLAG_INVULNERABLE);
static_assert(zoxMorvaneHudRider::BIKE_FLAG_GOLDEN_POWER_CELL == zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL);

namespace {

// The caller must have checked m_pInfo, which is read here without a test. The record is reset
// first, so the fields only a secondary fills (targetingHud, weaponClass) hold their defaults and
// not what the caller's record held before.
void Describe(const zoxMorvanePrimaryWeapon& primary, zoxMorvaneHudRider::weapon_s& weapon) {
	weapon = zoxMorvaneHudRider::weapon_s();
	weapon.name = primary.GetName();
	weapon.displayName = primary.m_pInfo->displayName.c_str();
	weapon.ammo = primary.Ammo();
	// A primary's maximum comes from its ammo definition, which may be absent; the maximum is then
	// 0.
	weapon.maxAmmo = primary.m_pInfo->ammo ? primary.m_pInfo->ammo->maximum : 0;
	weapon.heat = primary.m_heat;
	weapon.charge = primary.m_charge;
	weapon.isDefault = primary.m_pInfo->bDefault;
}

// As for a primary, m_pInfo must be set. Heat and charge keep the defaults of the reset record.
void Describe(const zoxMorvaneSecondaryWeapon& secondary, zoxMorvaneHudRider::weapon_s& weapon) {
	weapon = zoxMorvaneHudRider::weapon_s();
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
	// The sign is tested before the cast, so only non-negative numbers are compared as unsigned.
	// With 8 slots, 7 passes while 8 and -1 give null.
	if (slot < 0 || static_cast<uint32_t>(slot) >= slots.Length()) {
		return nullptr;
	}
	const W& weapon = slots[static_cast<uint32_t>(slot)];
	// A slot without a definition counts as not owned, so callers can pass the result straight to
	// Describe.
	return weapon.m_bOwned && weapon.m_pInfo ? &weapon : nullptr;
}

}

// The game's players as the HUD finds them.
zoxMorvaneHudRider* zoxMorvanePlayers::HudRider(int32_t id) {
	// Null is a normal answer: no game is running, or the id lies outside 0 to MAX_PLAYERS - 1.
	return zoxGame::cLocal && id >= 0 && id < MAX_PLAYERS ? zoxGame::cLocal->GetPlayer(id) : nullptr;
}

zoxMorvaneHudRider* zoxMorvanePlayers::ClientHudRider(int32_t local) {
	return zoxGame::cLocal ? zoxGame::cLocal->GetClientPlayer(local) : nullptr;
}

int32_t zoxPlayer::HudPlayerId() const {
	return m_playerID;
}

bool zoxPlayer::HudPresent() const {
	return m_bPresent;
}

int32_t zoxPlayer::HudTeam() const {
	return m_team;
}

int32_t zoxPlayer::HudKills() const {
	return m_kills;
}

const zoxStr& zoxPlayer::HudName() const {
	return m_name;
}

float zoxPlayer::HudNitro() const {
	return m_nitro;
}

// Gives the stored rectangle without working it out again; HudUpdateView is the call that runs
// UpdateViewport.
void zoxPlayer::HudViewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
	x = m_viewX;
	y = m_viewY;
	width = m_viewWidth;
	height = m_viewHeight;
}

void zoxPlayer::HudUpdateView() {
	UpdateViewport();
}

// On false the caller's record is left untouched, so it must not be read. The definition is tested
// here because CurrentPrimary's result does not pass through Owned.
bool zoxPlayer::HudCurrentPrimary(weapon_s& weapon) const {
	const zoxMorvanePrimaryWeapon* primary = CurrentPrimary();
	if (!primary || !primary->m_pInfo) {
		return false;
	}
	Describe(*primary, weapon);
	return true;
}

bool zoxPlayer::HudCurrentSecondary(weapon_s& weapon) const {
	const zoxMorvaneSecondaryWeapon* secondary = CurrentSecondary();
	if (!secondary || !secondary->m_pInfo) {
		return false;
	}
	Describe(*secondary, weapon);
	return true;
}

// False for a slot out of range, not owned or without a definition; the record is then unchanged.
bool zoxPlayer::HudPrimarySlot(int32_t slot, weapon_s& weapon) const {
	const zoxMorvanePrimaryWeapon* primary = Owned(m_primaries, slot);
	if (!primary) {
		return false;
	}
	Describe(*primary, weapon);
	return true;
}

bool zoxPlayer::HudSecondarySlot(int32_t slot, weapon_s& weapon) const {
	const zoxMorvaneSecondaryWeapon* secondary = Owned(m_secondaries, slot);
	if (!secondary) {
		return false;
	}
	Describe(*secondary, weapon);
	return true;
}

// A request for a slot the player owns nothing in is dropped, and the current weapon stays
// selected.
void zoxPlayer::HudSelectPrimary(int32_t slot) {
	if (Owned(m_primaries, slot)) {
		SelectPrimary(slot);
	}
}

void zoxPlayer::HudSelectSecondary(int32_t slot) {
	if (Owned(m_secondaries, slot)) {
		SelectSecondary(slot);
	}
}

int32_t zoxPlayer::HudOrbitalCount() const {
	return static_cast<int32_t>(m_cOrbitals.Length());
}

// An index out of range gives 0, which is also a possible angle, so callers tell the two apart by
// HudOrbitalCount.
float zoxPlayer::HudOrbitalAngle(int32_t orbital) const {
	if (orbital < 0 || orbital >= HudOrbitalCount()) {
		return 0.0f;
	}
	return m_cOrbitals[static_cast<uint32_t>(orbital)].m_angle;
}

int32_t zoxPlayer::HudPowerLevel() const {
	return m_powerLevel;
}

zoxMorvaneBike* zoxPlayer::HudBike() const {
	return m_pActor.Get();
}

// No bike gives -1, since 0 is the state zoxPuppet::Reset gives a living bike.
int32_t zoxPlayer::HudLifeState() const {
	if (!m_pActor.IsValid()) {
		return -1;
	}
	return static_cast<int32_t>(m_pActor->m_deathState);
}

// Without a bike no bit is set, so each test the HUD makes of the state reads as off.
uint32_t zoxPlayer::HudBikeState() const {
	return m_pActor.IsValid() ? m_pActor->m_stateFlags : 0;
}

bool zoxPlayer::HudBikeInPlay() const {
	return m_pActor.IsValid() && m_pActor->m_bInPlay;
}

// Clears the raw pointer only while it still names this widget. If a newer message widget has
// taken its place, the old one's farewell must not cut the player off from the new one.
void zoxPlayer::HudForget(const zoxMorvaneHudTopMsg* widget) {
	if (m_pTopMsg == widget) {
		m_pTopMsg = nullptr;
	}
}

void zoxPlayer::HudForget(const zoxMorvaneHudTriggerMsg* widget) {
	if (m_pTriggerMsg == widget) {
		m_pTriggerMsg = nullptr;
	}
}
