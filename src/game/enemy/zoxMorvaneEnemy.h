#pragma once
/*
  zoxMorvaneEnemy: the game object of one enemy placed in a level. Its
  placement record (enemyLevelInfo_s) comes from the level's enemy file; the
  enemy looks its definition up by the record's type, loads its model (a
  ".cob" name gives a componented model, ".mx" or ".mxa" an MX resource),
  builds its turret guns and creates its AI brain by the class the
  definition names, then runs a small state machine every tick:

    0 waiting     not generated yet: hidden, cannot be hit. A countdown
                  (generate type 1) or an enable event (type 2, after its
                  delay) generates it.
    2 materialising  generated in view of a player: hidden for one second
                  while the materialise effect (particle 70) plays.
    1 active      guns, brain, turrets, animation and model tick.
    3 dying       set by the brains; ticks as active.
    4 killed      killed on the next tick.

  Bit 0 of the state is what bikes and shots test: only an active or dying
  enemy is a target, and only it is hit by a ray.

  The brain runs inside the enemy's tick unless the enemy is frozen (the
  freeze cheat on a living enemy whose brain may be frozen and whose
  definition allows it); a frozen enemy still updates its guns, animation
  and model. An enemy without a brain (its class is not registered, or is
  not a brain) stays in the level and does nothing.

  A speaking enemy (a definition with a voice prefix) taunts from its
  active tick: the first taunt 300 ticks after it spawns, then one every
  600; being enabled taunts at once and restarts the 600.

  Combat (zoxMorvaneEnemyDamage.cpp): damage lowers the health (the
  object's shield) of an active, visible, vulnerable enemy and is recorded
  for the brains' death modes; death itself is the brains' to decide: they
  move the enemy on to state 4, whose tick calls Kill. Kill explodes, drops
  what the enemy carried (a crystal only while the profile lacks it) and the
  general ammunition when some player runs low, and counts the kill in the
  profile, the achievements and the level's results. A scatter hit makes an
  empty-handed enemy spit a shield pickup and an armed one drop its weapon
  and hold its fire. A badly damaged enemy smokes. The brains fire the
  enemy's own primary and secondary weapons through FirePrimary and the
  FireSecondary family; the turret guns fire through the brain.

  Setting: g_randomvictorycallouts (bool, "0"): a rider killing a common
  enemy sometimes calls out a victory, as riders always do over enemies
  whose definition asks for it.

  The enemy file that creates and spawns enemies in a level is read
  elsewhere.

  Saving: after the object's own part, the placement record, the MX model
  (path or "-"), the componented model (path or "-"), the timers and state,
  the guns, then the brain as an object and the weapons. Saved data is
  outside data: an enemy type the definitions lack skips the enemy (removed
  with a warning), a state outside 0 to 4 and an animation index past its
  table are clamped, a model path outside "models/" loads no model.

  Threads: game thread. MX models are created here and initialised on the
  main thread through render commands.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxUniquePtr.h"
#include "game/enemy/zoxMorvaneAIBrain.h"
#include "game/enemy/zoxMorvaneEnemyGun.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxMorvaneBikerVoice.h"

#include <cstdint>

class zoxCvar;
class zoxStatPerformanceTimer;
class zoxMorvaneComponent;
class zoxMorvaneComponentedObject;
class zoxMorvanePickup;
class zoxParticle;
struct animSeq_s;
struct enemyInfo_s;
struct firePosition_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;
struct weaponCollisionInfo_s;

// The last damage taken, which the brains' death modes read.
struct damageInfo_s {
	// Where the enemy was when it was hit.
	zoxVec3 origin;
	zoxVec3 direction;
	zoxVec3 point;
	float damage = 0.0f;
	float force = 0.0f;
};

zoxArchive& operator<<=(zoxArchive& archive, const damageInfo_s& info);
bool operator>>=(damageInfo_s& info, zoxArchive& archive);

// Where and how one enemy of the level's enemy file is placed.
struct enemyLevelInfo_s {
	enum generateType_e : uint32_t {
		GENERATE_AT_START = 0,
		GENERATE_AFTER_DELAY = 1,
		GENERATE_ON_EVENT = 2,
	};

	uint32_t group = 0;
	// The definition number ("Enemy <type>").
	uint32_t type = 0;
	uint32_t spare = 0;
	uint32_t generateType = GENERATE_AT_START;
	zoxVec3 position;
	zoxVec3 direction;
	zoxVec3 up;
	// The level's trigger modification applied at death; -1 none.
	int32_t triggerMod = -1;
	uint32_t nodeMask = 0;
	// The pickup dropped at death; -1 none.
	int32_t pickup = -1;
	// The linked enemy's index in the file; -1 none.
	int32_t leader = -1;
	// Seconds.
	float generateDelay = 0.0f;
	uint32_t index = 0;
};

zoxArchive& operator<<=(zoxArchive& archive, const enemyLevelInfo_s& info);
// The random victory call-outs over common enemies.
extern zoxCvar g_randomvictorycallouts;
bool operator>>=(enemyLevelInfo_s& info, zoxArchive& archive);

class zoxMorvaneEnemy : public zoxMorvaneFoe {
	ZOX_DECLARE_CLASS(zoxMorvaneEnemy)

public:
	enum state_e : int32_t {
		STATE_WAITING = 0,
		STATE_ACTIVE = 1,
		STATE_MATERIALISING = 2,
		STATE_DYING = 3,
		STATE_KILLED = 4,
	};
	// Set in the state of an enemy bikes may target and shots may hit.
	// What the level asks of its enemies (making the placements, its events on
	// them) is filled in, and the AI's statistics row made: once, at start-up.
	static void RegisterWithLevel();
	// Every enemy's think is timed in this row.
	static zoxStatPerformanceTimer& AITimer();

	static constexpr int32_t STATE_TARGETABLE = 0x1;

	// One second and its multiples, in ticks.
	static constexpr float SECOND_TICKS = 3600.0f / 71.0f;
	static constexpr float MATERIALISE_TICKS = SECOND_TICKS;
	static constexpr float FIRST_TAUNT_TIME = 300.0f;
	static constexpr float TAUNT_INTERVAL = 600.0f;
	static constexpr float CLOAK_FADE_STEP = 1.0f / 60.0f;
	static constexpr float STEALTH_FADE = 0.65f;
	static constexpr int32_t MATERIALISE_PARTICLE = 70;
	static constexpr int32_t DAMAGED_SMOKE_PARTICLE = 74;
	// Smoke puffs every 2.75 ticks once the health is down to a quarter.
	static constexpr float DAMAGED_SMOKE_INTERVAL = 2.75f;
	static constexpr float DAMAGED_SMOKE_SPREAD = 0.4f;
	// Brain alert after a bike's hit: ten seconds.
	static constexpr float PROVOKED_ALERT_TICKS = 10.0f * SECOND_TICKS;
	// A random call-out follows one kill in this many.
	static constexpr uint32_t RANDOM_CALLOUT_ODDS = 12;
	// A player below this much ammunition for its weapons gets the general drop.
	static constexpr int32_t GENERAL_AMMO_LOW = 500;
	static constexpr float DROP_SPEED = 10.0f;
	// Spawn flags of the enemy's own shots.
	static constexpr uint16_t PRIMARY_SHOT_FLAGS = 160;
	static constexpr uint16_t SECONDARY_SHOT_FLAGS = 288;
	// The gore cheat's death explosion.
	static constexpr const char* GORE_EXPLOSION = "particles/explosion_player.particle";
	static constexpr const char* SCATTER_DROP_CLASS = "zoxMorvaneShieldPickup";
	static constexpr const char* WEAPON_DROP_CLASS = "zoxMorvanePrimaryWeaponPickup";
	static constexpr const char* CRYSTAL_CLASS = "zoxMorvaneCrystalPickup";
	static constexpr const char* SKIN_UNLOCKED_TEXT = "New skin unlocked!";
	static constexpr int32_t SKIN_UNLOCKED_TIME = 480;
	// The lunging boss's missile shot down: a random byte up to this drops
	// the general ammunition.
	static constexpr uint8_t SHOT_DOWN_AMMO_CHANCE = 96;

	// Object flags of the enemy.
	static constexpr uint32_t OBJFLAG_CLOAKED = 0x1;
	static constexpr uint32_t OBJFLAG_SPAWNED = 0x20;
	static constexpr uint32_t OBJFLAG_INVULNERABLE = 0x100;
	static constexpr uint32_t OBJFLAG_HOLD_FIRE = 0x200;

	zoxMorvaneEnemy();
	~zoxMorvaneEnemy() override;

	// Virtual slots, in zoxMorvaneObject's order.
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Remove() override;
	void Spawn() override;
	void OnBeginLevel() override;
	void OnEndLevel() override;
	void InitTransientData() override;
	bool CanDetonateMines() override { return true; }
	// A hit: ignored unless active, visible and vulnerable, and from
	// anything but itself or a member of its own formation. Non-finite and
	// negative damage is refused.
	void OnDamage(zoxMorvaneObject* source, float damage, const zoxVec3& point, const zoxVec3& direction,
		float force) override;
	void OnScatter() override;
	float MaxShield() override;
	float StealthDrawFactor() override;
	void UpdateBoundingBox() override;
	bool NeedsSceneProcessing() override { return true; }
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;

	// The model-dependent set-up shared by spawning and loading.
	void InitCommonData();
	// Generates a waiting enemy: starts an armed delay, or materialises it
	// in view of a player, or makes it active at once.
	void Enable();
	// Back to waiting; applies the pending trigger modification.
	void Disable();
	// Starts sequence index of the table; an index outside it changes nothing.
	void SetAnimSeq(int32_t index);
	// Some player in the game sees the enemy's position from its bike.
	bool IsVisibleToPlayers() const;
	bool CanTaunt() const;
	bool CanHaveBossBar() const;
	bool ShouldFreeze() const;
	// A mine this near (squared distance) is passed to the brain when it
	// lies within twice the radius and 200 more.
	void ReactToMine(zoxGameObject* mine, float distanceSquared) override;
	// The segment start..end against the enemy; only an active or dying
	// enemy is hit. blocks is false when a model zone that lets shots pass
	// was struck; weapon may be null.
	bool Raytrace(const zoxVec3& start, const zoxVec3& end, zoxVec3* hitPoint, zoxVec3* hitNormal, bool* blocks,
		weaponCollisionInfo_s* weapon) override;
	// A homing projectile at position is aimed at the enemy: the brain's
	// missile flag and the threat position, which its dodge reads.
	void MissileIncoming(const zoxVec3& position) override;
	// Death: explosion, drops, statistics and removal. Uncredited (a spline
	// rider leaving at its path's end): the riders' unlocks, kill counts and
	// achievements are not touched.
	void Kill(bool credited = true);
	// Smoke of a badly damaged enemy; the end of every active tick.
	void DoDamagedEffects();
	// The pickup of that number thrown out of the enemy (simulating side
	// only); null when none was made.
	zoxMorvanePickup* SpitOutPickup(int32_t pickup);
	// One pickup of each general-ammunition kind when a player in the game
	// runs low on the ammunition of its weapons.
	void SpawnGeneralAmmo();
	// The enemy's own weapons, fired by the brains. A secondary fires from
	// each entry of the list (one random entry with the definition's
	// randomize flag); without a list, from a random fire point of the
	// model, else from the enemy's centre.
	void FirePrimary();
	void FireSecondary();
	void FireAltSecondary(bool right);
	void FireSecondary(const secondaryWeaponInfo_s* weapon, const zoxStaticArray<firePosition_s, 16>* positions);
	const enemyInfo_s* EnemyInfo() const { return m_pEnemyInfo; }
	bool Targetable() const override { return (m_state & STATE_TARGETABLE) != 0; }
	// The last weapons fired, else its own.
	const primaryWeaponInfo_s* ShotPrimary() const override {
		return m_pLastPrimary ? m_pLastPrimary : m_pPrimaryWeapon;
	}
	const secondaryWeaponInfo_s* ShotSecondary() const override {
		return m_pLastSecondary ? m_pLastSecondary : m_pSecondaryWeapon;
	}
	// The lunging boss drops general ammunition, now and then, where its
	// missile was shot down.
	void ShotDownAt(const zoxVec3& position, uint32_t group) override;
	const char* DisplayName() const override;
	firePositionLists_s FirePositions() const override {
		return {m_pFirePositions, m_pAltFirePositionsLeft, m_pAltFirePositionsRight};
	}

	enemyLevelInfo_s m_levelInfo;
	zoxMorvaneComponentedObject* m_pComponentedObject = nullptr;
	zoxMorvaneMXRenderResourcePtr m_pMXModel;
	const enemyInfo_s* m_pEnemyInfo = nullptr;
	zoxRefCountPtr<zoxMorvaneEnemy> m_pLeader;
	float m_fViewConeCos = 0.0f;
	float m_fDamagedFxTime = 0.0f;
	float m_fGenerateTime = 0.0f;
	float m_fGenerateDelay = 0.0f;
	int32_t m_state = STATE_WAITING;
	bool m_bUpdateModelFlags = false;
	uint32_t m_controlFlags = 0;
	zoxMorvaneTriggerMgr::triggermod_t* m_pTriggerMod = nullptr;
	float m_fCloakFade = 0.0f;
	float m_fAnimFrame = 0.0f;
	float m_fAnimRate = 1.0f;
	float m_fMaterializeTime = 0.0f;
	uint32_t m_dwSpare = 0;
	zoxVec3 m_vLeaderOffset;
	zoxArray<zoxMorvaneEnemyGun> m_guns;
	int32_t m_gunCount = 0;
	bool m_bAnimating = false;
	zoxUniquePtr<zoxMorvaneAIBrain> m_pBrain;
	const primaryWeaponInfo_s* m_pPrimaryWeapon = nullptr;
	const secondaryWeaponInfo_s* m_pSecondaryWeapon = nullptr;
	const secondaryWeaponInfo_s* m_pAltSecondaryWeapon = nullptr;
	const primaryWeaponInfo_s* m_pLastPrimary = nullptr;
	const secondaryWeaponInfo_s* m_pLastSecondary = nullptr;
	uint8_t m_primaryShots = 0;
	uint8_t m_secondaryShots = 0;
	float m_fTurnYawSpeed = 0.0f;
	float m_fTurnPitchSpeed = 0.0f;
	// Radians per tick, fed to the turn with the other two.
	float m_fTurnRollSpeed = 0.0f;
	zoxVec3 m_vThreatPosition;
	damageInfo_s m_damageInfo;
	const zoxStaticArray<animSeq_s, 16>* m_pAnimSeqs = nullptr;
	int32_t m_animSeq = -1;
	const zoxStaticArray<firePosition_s, 16>* m_pFirePositions = nullptr;
	const zoxStaticArray<firePosition_s, 16>* m_pAltFirePositionsLeft = nullptr;
	const zoxStaticArray<firePosition_s, 16>* m_pAltFirePositionsRight = nullptr;
	zoxArray<zoxMorvaneComponent*> m_turretBases;
	zoxArray<zoxMorvaneComponent*> m_turretGuns;
	zoxMorvaneBikerVoice m_voice;
	float m_fTauntTime = 0.0f;
	bool m_bUndying = false;

	// A brain whose enemy was removed while the brain ticked: destroyed
	// once its tick has returned.
	zoxMorvaneAIBrain* m_pRetiredBrain = nullptr;
	bool m_bBrainTicking = false;

	// A shot of the enemy's weapons or its guns: the particle spawned with
	// the enemy as owner, in its room; an empty name spawns nothing.
	void SpawnShot(const zoxStr& particle, const zoxVec3& position, const zoxQuat& rotation, uint16_t flags);

private:
	void ActiveTick();
	void ApplyTriggerMod();
	void ReleaseModels();
	void LoadModels();
	// Where a shot leaves: a random muzzle of the MX model turned into the
	// enemy's frame, when the model has one.
	bool RandomFirePoint(zoxVec3& position, zoxQuat& rotation) const;
	// The enemy carries a pickup whose definition makes that class.
	bool CarriesPickupOf(const char* className) const;
};
