#pragma once
/*
  zoxMorvaneEnemy: an enemy craft. The least form until the enemies and their
  AI exist: its class record (instance tests), its state word, of which
  bit 0 marks an enemy that bikes may target (1 active, 3 dying), and its
  pilot's voice, and its ray test, a sphere of its radius widened by the
  shot's shape (until it carries a componented model). Of its brain it
  has the flag word (0x4000: a homing projectile was aimed at it) and the
  position that projectile was fired from; of its weapons the current
  primary and secondary weapon definitions (null without).

  Of its reactions it has, in least form, a mine's warning (ReactToMine
  remembers the nearest mine and its squared distance) and the general
  ammunition drop (SpawnGeneralAmmo counts the drops and remembers where
  the last one fell); of its AI brain only the brain object, whose class
  tells the kind of pilot (zoxMorvaneAIBrain.h). Enemies set off mines.

  A speaking enemy (a definition with a voice prefix) taunts from its tick
  while active or dying: the first taunt 300 ticks after it appears, then
  one every 600, each placed at the enemy and following it (its line stops
  when the enemy is removed).

  Threads: game thread.
*/
#include "framework/zoxUniquePtr.h"
#include "game/enemy/zoxMorvaneAIBrain.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/framework/zoxMorvaneObject.h"

#include <cstdint>

class zoxParticle;
struct enemyInfo_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;
struct weaponCollisionInfo_s;

class zoxMorvaneEnemy : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneEnemy)

public:
	static constexpr int32_t STATE_TARGETABLE = 0x1;
	// Clear while a generation delay runs: casts pass through.
	static constexpr uint32_t COLLISION_ENABLED = 0x1;
	static constexpr float FIRST_TAUNT_TIME = 300.0f;
	static constexpr float TAUNT_INTERVAL = 600.0f;
	// Brain flag: a homing projectile is on its way.
	static constexpr uint32_t BRAIN_MISSILE_INCOMING = 0x4000;

	void Tick() override;
	bool CanDetonateMines() override { return true; }
	// A mine this near (squared distance) saw the enemy; it may evade.
	void ReactToMine(zoxParticle* mine, float distanceSq);
	// Drops the enemy's general ammunition at its position and group.
	void SpawnGeneralAmmo();
	// The definition gives the enemy a voice.
	bool CanTaunt() const;
	// One tick of the taunt countdown; below 0 the enemy taunts.
	void UpdateTaunt();
	// The segment start..end against the enemy; false when it misses or the
	// enemy's collision is off. zoneReport is true unless a model zone that
	// reports hits was struck; weapon may be null.
	bool Raytrace(const zoxVec3& start, const zoxVec3& end, zoxVec3* point, zoxVec3* normal, bool* zoneReport,
		weaponCollisionInfo_s* weapon);

	int32_t m_iState = 0;
	// The enemy's definition, null until one is given.
	const enemyInfo_s* m_pEnemyInfo = nullptr;
	zoxMorvaneBikerVoice m_voice;
	float m_fTauntTime = FIRST_TAUNT_TIME;
	uint32_t m_dwCollisionFlags = COLLISION_ENABLED;
	uint32_t m_dwBrainFlags = 0;
	zoxVec3 m_vThreatPosition;
	const primaryWeaponInfo_s* m_pPrimaryWeapon = nullptr;
	const secondaryWeaponInfo_s* m_pSecondaryWeapon = nullptr;
	zoxUniquePtr<zoxMorvaneAIBrain> m_pBrain;
	// Least reactions: the last mine that warned the enemy and how near.
	const zoxParticle* m_pWarningMine = nullptr;
	float m_fMineDistanceSq = 0.0f;
	int32_t m_iAmmoDrops = 0;
	zoxVec3 m_vLastAmmoDrop;
	uint32_t m_dwLastAmmoGroup = 0;
};
