// The enemy's combat: damage and its record, the smoke of a badly damaged
// enemy, scatter hits, death with its drops and statistics, and the firing
// of the enemy's own weapons.
#include "game/enemy/zoxMorvaneEnemy.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxMorvaneWeapon.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialAchievements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "New skin unlocked!" in orange (the packed 0xff0080ff read as bytes).
const zoxColor SKIN_UNLOCKED_COLOUR(255, 128, 0, 255);
constexpr uint32_t STOP_ALL_SOUNDS = 0xFFFFFFFFu;
constexpr int32_t MAX_ENEMY_POWER_LEVEL = primaryWeaponInfo_s::LEVELS - 1;

// The test is exact: a tiny but non-zero vector still counts as having a direction. It guards each
// normalisation and each rotation built from a vector below.
bool IsZero(const zoxVec3& v) {
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A zero vector has no direction to normalise, so it comes back as zero; callers cannot assume the
// result has length one.
zoxVec3 Unit(const zoxVec3& v) {
	zoxVec3 unit = v;
	if (!IsZero(unit)) {
		unit.Normalize();
	}
	return unit;
}

// What a fire type fires of its two particles: 0 the first, 1 the two by
// turns (the first on even shots), anything else both.
void Barrels(int32_t fireType, uint8_t shots, bool& first, bool& second) {
	if (fireType == 0) {
		first = true;
		second = false;
	} else if (fireType == 1) {
		// Only the lowest bit matters, so the alternation survives the 8-bit counter wrapping:
		// shot 255 is odd and fires the second, then 0 is even and fires the first.
		first = (shots & 1u) == 0;
		second = !first;
	} else {
		first = true;
		second = true;
	}
}

// Total ammunition the player holds for the pools its primary weapons use.
int32_t AmmoForOwnWeapons(const zoxPlayer& player) {
	int32_t total = 0;
	for (const auto& node : player.m_ammo) {
		const primaryAmmoInfo_s* pool = node.m_key;
		// The walk goes over the pools, not the weapons, so a pool shared by two owned weapons is
		// counted once. Pools with no owned weapon add nothing, however full they are.
		const bool used = std::any_of(player.m_primaries.begin(), player.m_primaries.end(),
			[pool](const zoxMorvanePrimaryWeapon& slot) {
				return slot.m_bOwned && slot.m_pInfo != nullptr && slot.m_pInfo->ammo == pool;
			});
		if (used) {
			total += node.m_value;
		}
	}
	return total;
}

}

// damageInfo_s ---------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const damageInfo_s& info) {
	// The five values go into a chunk of their own, in the order in which the reader below takes
	// them; change both together.
	zoxArchive nested;
	nested.Init();
	nested.AddValue(info.origin);
	nested.AddValue(info.direction);
	nested.AddValue(info.point);
	nested.AddValue(info.damage);
	nested.AddValue(info.force);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(damageInfo_s& info, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	// Reading stops at the first value that fails, so after a false return the earlier fields may
	// already hold loaded values.
	return nested.NextValue(info.origin) && nested.NextValue(info.direction) && nested.NextValue(info.point) &&
		nested.NextValue(info.damage) && nested.NextValue(info.force);
}

// Damage ---------------------------------------------------------------------------------

void zoxMorvaneEnemy::OnDamage(zoxMorvaneObject* source, float damage, const zoxVec3& point,
	const zoxVec3& direction, float force) {
	// A broken weapon value must not heal the enemy or poison its health.
	if (!std::isfinite(damage) || damage < 0.0f) {
		return;
	}
	// Only the active state takes damage. A dying enemy still has bit 0 set, so it can be targeted
	// and struck, but the hit ends here and leaves its health and the damage record as they were.
	if (m_state != STATE_ACTIVE || source == this || (m_dwFlags & FLAG_HIDDEN) ||
		(m_dwShipFlags & OBJFLAG_INVULNERABLE)) {
		return;
	}
	// The link is followed one way: a hit is dropped when the enemy that dealt it has this one as
	// its leader.
	if (source != nullptr && source->InstanceOf(&zoxMorvaneEnemy::info) &&
		static_cast<zoxMorvaneEnemy*>(source)->m_pLeader.Get() == this) {
		return;
	}
	if (zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & CHEAT_ULTRADAMAGE)) {
		// The cheat deals exactly the health that is left: at 40 the hit becomes 40 and the health
		// 0. The floor of zero keeps an enemy already below zero from being given negative damage,
		// which would heal it.
		damage = std::max(m_fShield, 0.0f);
	}
	zoxMorvaneObject::OnDamage(source, damage, point, direction, force);
	// Reaching zero does not end the enemy here. The state stays active until the brain reads the
	// health and moves it on, which is why the record below is filled on fatal hits too.
	m_fShield -= damage;
	if (m_fShield <= 0.0f && m_bUndying) {
		// The model holds the enemy alive here; the level hears of the blow once.
		m_fShield = 1.0f;
		ApplyTriggerMod();
	}
	m_damageInfo.origin = m_vOrigin;
	m_damageInfo.direction = direction;
	m_damageInfo.point = point;
	m_damageInfo.damage = damage;
	m_damageInfo.force = force;

	// From here on only a hit by a bike counts. Damage from any other source, or from none,
	// neither provokes the enemy nor earns a call-out.
	if (source == nullptr || !source->InstanceOf(&zoxPuppet::info)) {
		return;
	}
	zoxPuppet* bike = static_cast<zoxPuppet*>(source);
	if (m_pEnemyInfo && (m_pEnemyInfo->aiFlags & ENEMY_AI_ATTACK_PROVOKE)) {
		SetTarget(bike);
	}
	if (m_pBrain) {
		// Each hit by a bike sets the alert time afresh instead of adding to it, and a hit of zero
		// damage does so as well.
		m_pBrain->m_fAlertTime = PROVOKED_ALERT_TICKS;
		m_pBrain->m_flags |= zoxMorvaneAIBrain::FLAG_DAMAGED;
	}
	// An undying enemy was put back to a health of 1 above, so it leaves here and its fall is not
	// celebrated.
	if (m_fShield > 0.0f || bike->m_pOwner == nullptr) {
		return;
	}
	const bool always = m_pEnemyInfo && m_pEnemyInfo->bVictoryVoice;
	// The random number is drawn only when the definition does not already ask for the call and
	// the setting is on; one remainder in twelve passes.
	if (always || (g_randomvictorycallouts.GetBool() && zoxRand::Uint() % RANDOM_CALLOUT_ODDS == 0)) {
		bike->m_pOwner->m_voice.PlayVoice(bike->Skin(), zoxMorvaneGame::BIKER_SPEECH_VP);
	}
}

void zoxMorvaneEnemy::DoDamagedEffects() {
	// The limit is a quarter of the definition's full shield: with 200, smoke starts at a health
	// of 50 or less.
	if (m_state != STATE_ACTIVE || !m_pEnemyInfo || m_fShield > static_cast<float>(m_pEnemyInfo->shield) * 0.25f) {
		return;
	}
	m_fDamagedFxTime += 1.0f;
	// The timer grows by whole ticks, so from zero the values 1 and 2 fall short of 2.75 and 3
	// passes: a puff comes on every third call.
	if (m_fDamagedFxTime < DAMAGED_SMOKE_INTERVAL) {
		return;
	}
	m_fDamagedFxTime = 0.0f;
	// The bounds are in world space. Taking the origin off first makes the spread factor shrink
	// the random point towards the enemy's origin: a point 10 units out ends up 4 units out, which
	// keeps the smoke near the body.
	const zoxVec3 low = m_bounds.m_vMin - m_vOrigin;
	const zoxVec3 high = m_bounds.m_vMax - m_vOrigin;
	const zoxVec3 offset = zoxVec3(zoxRand::Range(low.x, high.x), zoxRand::Range(low.y, high.y),
							   zoxRand::Range(low.z, high.z)) *
		DAMAGED_SMOKE_SPREAD;
	if (zoxGame::cParticleManager) {
		zoxGame::cParticleManager->SpawnParticle(DAMAGED_SMOKE_PARTICLE, this, m_vOrigin + offset, m_orientation,
			m_rotation.TransformVector(m_vAxisSpeeds), static_cast<uint16_t>(m_dwGroup));
	}
}

void zoxMorvaneEnemy::OnScatter() {
	// This test comes before the hold-fire one, so an enemy that has already lost its pickup gives
	// a shield on each further scatter hit.
	if (m_levelInfo.pickup < 0) {
		static const zoxStr shieldClass(SCATTER_DROP_CLASS);
		if (const pickupInfo_s* shield = zoxMorvaneGame::GetPickupInfoZoxClassName(shieldClass)) {
			SpitOutPickup(shield->number);
		}
		return;
	}
	if (m_dwShipFlags & OBJFLAG_HOLD_FIRE) {
		return;
	}
	// The class must be checked while the pickup number is still set, as CarriesPickupOf reads it.
	// Only losing a weapon stops the enemy's fire; any other pickup is simply thrown out.
	if (CarriesPickupOf(WEAPON_DROP_CLASS)) {
		m_dwShipFlags |= OBJFLAG_HOLD_FIRE;
		PlaySFX(zoxMorvaneSoundRefs::SOUND_WEAPON_KNOCKED_OUT, false, -1.0f);
	}
	SpitOutPickup(m_levelInfo.pickup);
	// Clearing the number keeps Kill from dropping the same pickup again.
	m_levelInfo.pickup = -1;
}

// Death ----------------------------------------------------------------------------------

bool zoxMorvaneEnemy::CarriesPickupOf(const char* className) const {
	const pickupInfo_s* carried = m_levelInfo.pickup >= 0 ? zoxMorvaneGame::GetPickupInfo(m_levelInfo.pickup) : nullptr;
	return carried != nullptr && std::strcmp(carried->className.c_str(), className) == 0;
}

void zoxMorvaneEnemy::Kill(bool credited) {
	const bool gore = zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & CHEAT_GORE);
	static const zoxStr goreExplosion(GORE_EXPLOSION);
	// The gore cheat replaces the definition's explosion. With neither a cheat nor a definition
	// the pointer stays null and no explosion is spawned.
	const zoxStr* explosion = gore ? &goreExplosion : (m_pEnemyInfo ? &m_pEnemyInfo->deathExplosionParticle : nullptr);

	StopSFX(STOP_ALL_SOUNDS);
	m_voice.Stop();
	// Waiting lacks the targetable bit, so from here on OnDamage ignores hits and Targetable is
	// false while the explosion and the drops are made.
	m_state = STATE_WAITING;
	ApplyTriggerMod();
	if (explosion && !explosion->IsEmpty() && zoxGame::cParticleManager) {
		zoxGame::cParticleManager->SpawnParticle(*explosion, this, zoxVec3(), m_vOrigin, m_orientation,
			static_cast<uint16_t>(m_dwGroup), nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	}
	SpawnGeneralAmmo();

	if (m_levelInfo.pickup >= 0 && !(m_dwShipFlags & OBJFLAG_HOLD_FIRE)) {
		bool drop = true;
		// A crystal is held back only when the level's map record and the profile are both found
		// and the profile already lists it for this enemy's index. If either is missing, the
		// crystal drops.
		if (CarriesPickupOf(CRYSTAL_CLASS)) {
			const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
			const mapInfo_t* map = level ? zoxMorvaneGame::GetSinglePlayerLevelInfo(level->m_levelName.c_str()) : nullptr;
			if (map && zoxGame::cProfile &&
				zoxGame::cProfile->IsCrystalCollectedFromNME(map->number, m_levelInfo.index)) {
				if (zoxPlatform::cApp) {
					zoxPlatform::cApp->DPrintf(
						"zoxMorvaneEnemy::Kill: Crystal pickup has already been collected. Aborting the spawn\n");
				}
				drop = false;
			}
		}
		if (drop) {
			SpitOutPickup(m_levelInfo.pickup);
		}
	}

	// An uncredited kill leaves this null, which skips the whole statistics block; the explosion
	// and drops above happen either way.
	zoxMorvaneProfile* profile = credited ? zoxGame::cProfile : nullptr;
	if (m_pEnemyInfo && profile) {
		const enemyInfo_s& info = *m_pEnemyInfo;
		// The keys are formatted on the stack: a kill allocates no text.
		char key[48];
		// A negative number means the definition has no such statistic. The longest key,
		// "stat.gallery.enemy_" with ten digits, takes 30 bytes with its terminator and fits the
		// buffer.
		if (info.statID >= 0) {
			std::snprintf(key, sizeof(key), "stat.skin_%i", info.statID);
			if (profile->GetIStat(key) == 0) {
				// Set before the announcement, so that the check for all skins sees this one and a
				// later kill of the same kind stays quiet. The sound plays in every game mode, the
				// message only in mode 0 during play.
				profile->SetStat(key, 1);
				zoxMorvaneGame::SFX().PlaySound(zoxMorvaneSoundRefs::SOUND_SKIN_UNLOCKED, 1.0f, nullptr, zoxVec3(), 0,
					-1.0f);
				if (zoxGame::cLocal && zoxGame::cLocal->GetCurrentGameState() == GAMESTATE_PLAYLOOP &&
					zoxGame::cLocal->GetGameMode() == 0) {
					zoxMorvaneGame::AddTopMessage(0, SKIN_UNLOCKED_TEXT, SKIN_UNLOCKED_COLOUR, SKIN_UNLOCKED_TIME);
					zoxMorvaneGame::CheckAllSkinsUnlocked();
				}
			}
			// The profile keeps its statistics as text: a bounty already won is
			// only read.
			std::snprintf(key, sizeof(key), "stat.bounty_%i", info.statID);
			if (profile->GetIStat(key) != 1) {
				profile->SetStat(key, 1);
			}
		}
		if (info.galleryID >= 0) {
			std::snprintf(key, sizeof(key), "stat.gallery.enemy_%i", info.galleryID);
			profile->IncStat(key, 1);
		}
	}

	// The drops and the explosion use the enemy's position and room, so they come before this. The
	// placement record is still read below, so Remove must leave the object itself in memory.
	Remove();

	// These counts need no profile, but unlike the profile's statistics they are kept in game mode
	// 0 only.
	if (credited && zoxGame::cLocal && zoxGame::cLocal->GetGameMode() == 0) {
		zoxSocial::cAchievements->SetStat(0, "EnemyKills", 1, true);
		zoxGame::Session().intermission.kills += 1;
		zoxMorvaneGame::UnlockBountyAchievement(m_levelInfo.type);
	}
}

// Drops ----------------------------------------------------------------------------------

zoxMorvanePickup* zoxMorvaneEnemy::SpitOutPickup(int32_t pickup) {
	// A side that does not simulate makes no pickup, so callers must accept null; OnScatter and
	// Kill ignore the result.
	if (!zoxNetwork::SimulatesHere()) {
		return nullptr;
	}
	const int32_t index = static_cast<int32_t>(m_levelInfo.index);
	pickupInfo_s* info = zoxMorvaneGame::GetPickupInfo(pickup);
	if (!info) {
		zoxPlatform::Warn("zoxMorvaneEnemy::SpitOutPickup: Unknown pickup (%i) spawned from enemy %i\n", pickup, index);
		return nullptr;
	}
	if (info->className.IsEmpty()) {
		// A definition without a class would make nothing: named, with the
		// kind of enemy that carried it, so the data can be mended.
		zoxPlatform::Warn("zoxMorvaneEnemy::SpitOutPickup: pickup %i names no class; nothing dropped from enemy %i "
						  "(type %i)\n",
			pickup, index, static_cast<int32_t>(m_levelInfo.type));
		return nullptr;
	}
	zoxRTTI* record = zoxObject::Get(info->className.c_str());
	if (!record) {
		zoxPlatform::Warn("zoxMorvaneEnemy::SpitOutPickup: Unknown pickup class (%s) spawned from enemy %i\n",
			info->className.c_str(), index);
		return nullptr;
	}
	const zoxVec3 direction = Unit(
		zoxVec3(zoxRand::Range(-0.5f, 0.5f), zoxRand::Range(-0.5f, 0.5f), zoxRand::Range(-0.5f, 0.5f)));
	// The speed can be negative, which throws the pickup against the chosen direction, or close to
	// zero, which leaves it almost where the enemy was.
	const float speed = zoxRand::Range(-DROP_SPEED, DROP_SPEED);
	zoxMorvanePickup* made =
		zoxMorvanePickup::SpawnPickup(record, info, m_vOrigin, m_dwGroup, direction, speed, false, -1.0f, nullptr);
	if (made) {
		// The pickup keeps the placement index, the same number by which Kill asks the profile
		// about a crystal.
		made->m_nEnemyIndex = index;
	}
	return made;
}

void zoxMorvaneEnemy::SpawnGeneralAmmo() {
	if (!zoxGame::cLocal) {
		return;
	}
	bool low = false;
	for (int32_t p = 0; p < MAX_PLAYERS && !low; ++p) {
		const zoxPlayer* player = zoxGame::cLocal->GetPlayer(p);
		if (player && player->m_bInGame && player->m_pActor.IsValid()) {
			// One player running low is enough and ends the loop. Pools of 300 and 150 make 450
			// and count as low; exactly 500 does not. A player who owns no primary weapon totals 0
			// and is low as well.
			low = AmmoForOwnWeapons(*player) < GENERAL_AMMO_LOW;
		}
	}
	if (!low) {
		return;
	}
	for (const auto& node : zoxMorvaneGame::GetPickupInfoHashMap()->m_pickups) {
		if (node.m_value.bGeneralAmmo) {
			SpitOutPickup(node.m_key);
		}
	}
}

// Weapons --------------------------------------------------------------------------------

bool zoxMorvaneEnemy::RandomFirePoint(zoxVec3& position, zoxQuat& rotation) const {
	// On false, position and rotation are left as the caller set them, so the shot leaves from
	// there.
	if (!m_pMXModel.IsValid() || m_pMXModel->m_firePoints.Length() == 0) {
		return false;
	}
	const zoxArray<mxFirePoint_s>& points = m_pMXModel->m_firePoints;
	const mxFirePoint_s& point = points[static_cast<uint32_t>(zoxRand::Max(static_cast<int32_t>(points.Length())))];
	// The muzzle's place follows the body's rotation, while its axes below follow the rotation
	// passed in. An enemy aiming away from its facing thus still fires from its muzzle, but along
	// its aim.
	position += m_rotation.TransformVector(point.position);
	// The muzzle's own frame carried by the aim: its axes in the world.
	const zoxMatrix aim(rotation);
	const zoxVec3 forward = aim.TransformVector(point.direction);
	const zoxVec3 up = aim.TransformVector(point.up);
	if (!IsZero(forward) && !IsZero(up)) {
		rotation = forward.ToRotationFromUpVector(up);
	}
	return true;
}

void zoxMorvaneEnemy::SpawnShot(const zoxStr& particle, const zoxVec3& position, const zoxQuat& rotation,
	uint16_t flags) {
	if (particle.IsEmpty() || !zoxGame::cParticleManager) {
		return;
	}
	zoxGame::cParticleManager->SpawnParticle(particle, this, zoxVec3(), position, rotation,
		static_cast<uint16_t>(m_dwGroup), nullptr, -1, flags, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
}

void zoxMorvaneEnemy::FirePrimary() {
	if (!m_pPrimaryWeapon) {
		return;
	}
	const primaryWeaponInfo_s& weapon = *m_pPrimaryWeapon;
	m_pLastPrimary = m_pPrimaryWeapon;
	// The level indexes the weapon's per-level tables, so a definition value outside them is
	// pulled to the nearest end: -1 becomes 0.
	const int32_t level = m_pEnemyInfo ? std::clamp(m_pEnemyInfo->powerLevel, 0, MAX_ENEMY_POWER_LEVEL) : 0;
	bool first = false;
	bool second = false;
	Barrels(weapon.fireType[level], m_primaryShots, first, second);

	zoxVec3 position = m_vOrigin;
	zoxQuat rotation = m_orientation;
	const zoxGameObject* target = GetTarget();
	// An enemy that does not turn its body aims the shot itself at the target. Others fire along
	// their own orientation, as does this one when the target sits exactly on its origin.
	if (m_pEnemyInfo && (m_pEnemyInfo->aiFlags & ENEMY_AI_NO_TURN) && target &&
		target->InstanceOf(&zoxMorvaneObject::info)) {
		const zoxVec3 toTarget = static_cast<const zoxMorvaneObject*>(target)->m_vOrigin - m_vOrigin;
		if (!IsZero(toTarget)) {
			rotation = Unit(toTarget).ToQuat();
		}
	}
	RandomFirePoint(position, rotation);
	if (first) {
		SpawnShot(weapon.particle1[level], position, rotation, PRIMARY_SHOT_FLAGS);
	}
	if (second) {
		SpawnShot(weapon.particle2[level], position, rotation, PRIMARY_SHOT_FLAGS);
	}
	++m_primaryShots;
}

void zoxMorvaneEnemy::FireSecondary() {
	FireSecondary(m_pSecondaryWeapon, m_pFirePositions);
}

void zoxMorvaneEnemy::FireAltSecondary(bool right) {
	FireSecondary(m_pAltSecondaryWeapon, right ? m_pAltFirePositionsRight : m_pAltFirePositionsLeft);
}

void zoxMorvaneEnemy::FireSecondary(const secondaryWeaponInfo_s* weapon,
	const zoxStaticArray<firePosition_s, 16>* positions) {
	if (!weapon) {
		return;
	}
	m_pLastSecondary = weapon;
	bool first = false;
	bool second = false;
	// Chosen once before the loop, so every position of a volley fires the same particle or pair.
	Barrels(weapon->fireType, m_secondaryShots, first, second);
	const bool randomize =
		m_pEnemyInfo && (m_pEnemyInfo->aiFlags & ENEMY_AI_RANDOMIZE_SECONDARY_FIRE_POSITION) != 0;
	// A list that names no position fires once from the enemy's centre.
	const uint32_t count = positions ? positions->Length() : 0;
	// With four entries, a randomizing enemy fires one shot from one of them and any other enemy
	// fires four, one from each.
	const uint32_t shots = (randomize || count == 0) ? 1 : count;
	for (uint32_t shot = 0; shot < shots; ++shot) {
		zoxVec3 position = m_vOrigin;
		zoxQuat rotation = m_orientation;
		if (count > 0) {
			const uint32_t entry =
				randomize ? static_cast<uint32_t>(zoxRand::Max(static_cast<int32_t>(count))) : shot;
			const firePosition_s& from = (*positions)[entry];
			position += m_rotation.TransformVector(from.position);
			const zoxVec3 up = m_rotation.TransformVector(from.direction);
			if (!IsZero(up)) {
				// The orientation whose up axis is the entry's direction.
				rotation = zoxQuat(Unit(up), zoxVec3::vecUp);
			}
		} else if (!positions) {
			// Only a missing list falls back to the model's muzzles; a list that is present but
			// empty keeps the centre.
			RandomFirePoint(position, rotation);
		}
		if (first) {
			SpawnShot(weapon->particle1, position, rotation, SECONDARY_SHOT_FLAGS);
		}
		if (second) {
			SpawnShot(weapon->particle2, position, rotation, SECONDARY_SHOT_FLAGS);
		}
	}
	// One step per volley, not per position. The main and the alternative secondary share this
	// counter, so firing one also shifts the other's turn.
	++m_secondaryShots;
}
