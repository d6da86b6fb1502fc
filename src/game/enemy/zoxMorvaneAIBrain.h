#pragma once
/*
  zoxMorvaneAIBrain: the pilot of an enemy. The enemy makes it by the class
  name its definition gives ("brainClass"), so every kind of enemy can fly
  under its own subclass; the base holds what all of them share.

  Behaviour is a set of named modes. A subclass fills m_modes from
  RegisterDelegateModes with member functions taking no arguments, each under
  its mode name ("MODE_Idle" ...); SetMode picks the callback registered
  under exactly that name (letter case counts). A name the class did not
  register leaves the brain without a mode until a later SetMode finds one.
  Selecting runs nothing: the subclass's ProcessControl runs the current mode
  (RunCurrentMode) each tick. The same registry carries the events the enemy
  raises on its brain: "OnBeginLevel" at level start and "InitTransientData"
  after a load.

  Life: made by the class registry (all zero, mode timer 1, no owner, no
  mode), RegisterDelegateModes, owner set (a counted reference back to the
  enemy, dropped when the enemy destroys the brain), Init, SetMode with the
  definition's first mode; then Tick from the enemy's tick while it is
  active and not frozen.

  Saved with the enemy as an object (class name and state): the reader
  fills the registry before it reads the mode name, so a saved mode comes
  back as SetMode would find it. The target-search and aiming records have
  archive forms of their own but are not part of the brain's save.

  The services every brain leans on (zoxMorvaneAIBrainThink.cpp):
  - Think: waking (a player within ai.thinkRange by distance plus the
    level's sound distance, the owner's room in the viewer's sight, or the
    alert timer), then, on a full think every ai.thinkTime ticks, whether
    the target is seen, heard, looking back or covered by a friendly enemy.
    The awareness-only form sets only the awake bit and casts no ray.
  - AvoidCheck, at the start of every full think: dodging a homing
    missile, a reported mine and the target player's fire.
  - Line of sight (a ray that meets no wall and no scenery other than the
    level's object to defend) and straight-line reachability (the level's
    object move, tried and undone).
  - The target search over players, path nodes and mines; DoScan, which
    takes a player seen or heard in clear sight as the owner's target.
  - Aiming: the yaw and pitch of a point in a frame, with the turn bits of
    the enemy's command word at 3 degrees either way; the lead on a moving
    target.
  The aiming and firing of turret guns comes with the guns.

  Threads: game thread, inside the enemy's tick.
*/
#include "core/zoxObject.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxRefCountPtr.h"
#include "game/framework/zoxGameObject.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxMatrix;
class zoxMorvaneEnemy;
class zoxMorvaneEnemyGun;
class zoxQuat;
class zoxMorvaneObject;
class zoxStr;
struct enemyInfo_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;
struct zoxMorvaneNode;

// Events the enemy raises on its brain's registry.
namespace zoxMorvaneAIBrainEvents {
inline constexpr zoxEvent<> OnBeginLevel{"OnBeginLevel"};
inline constexpr zoxEvent<> InitTransientData{"InitTransientData"};
}

// What the brain's target search looks for and what it found.
struct targetData_s {
	static constexpr float NOTHING_FOUND = 1e30f;
	static constexpr uint32_t KIND_PLAYER = 0x4;
	static constexpr uint32_t KIND_PATH_NODE = 0x8;
	static constexpr uint32_t KIND_MINE = 0x40;

	// Where the owner was when the search began.
	zoxVec3 origin;
	uint32_t group = 0;
	uint32_t spare = 0;
	float distance = 0.0f;
	uint32_t searchKinds = 0;
	uint32_t foundKind = 0;
	zoxRefCountPtr<zoxGameObject> object;
	zoxMorvaneNode* node = nullptr;
};

// The result of the last aiming: the turn bits of the enemy's command word
// and the angles, in degrees, to the point aimed at.
struct aimData_s {
	uint32_t aimFlags = 0;
	float yaw = 0.0f;
	float pitch = 0.0f;
};

zoxArchive& operator<<=(zoxArchive& archive, const targetData_s& data);
bool operator>>=(targetData_s& data, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, const aimData_s& data);
bool operator>>=(aimData_s& data, zoxArchive& archive);

class zoxMorvaneAIBrain : public zoxObject {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrain)

public:
	// Brain flags (m_flags).
	enum brainFlags_e : uint32_t {
		FLAG_AWAKE = 0x4,
		FLAG_SEES_TARGET = 0x8,
		FLAG_REMEMBERED_SIGHTING = 0x10,
		FLAG_FRIENDLY_IN_LINE = 0x20,
		FLAG_TARGET_FACES_ME = 0x40,
		FLAG_IN_TARGET_FIRE_CONE = 0x80,
		FLAG_DAMAGED = 0x200,
		FLAG_TARGET_KNOWN = 0x400,
		FLAG_TARGET_FIRING_PRIMARY = 0x800,
		FLAG_TARGET_FIRING_SECONDARY = 0x1000,
		// Written by a homing projectile aimed at the owner, which also
		// leaves its position in the owner's threat position.
		FLAG_MISSILE_INCOMING = 0x4000,
		FLAG_MINE_REPORTED = 0x8000,
		FLAG_DODGE_MINE = 0x10000,
	};

	zoxMorvaneAIBrain();
	~zoxMorvaneAIBrain() override;

	// A new brain of the registered class, its modes registered; nullptr
	// when the name is no registered class deriving from this one.
	static zoxMorvaneAIBrain* CreateOfClass(const char* className);
	// Whether a brain of the class registers the mode: false for a name
	// that is no brain class.
	static bool ClassRegistersMode(const char* className, const char* mode);

	// Virtual slots after zoxObject's, in this order.
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	// Fills the mode registry.
	virtual void RegisterDelegateModes() {}
	// The subclass's work of one tick.
	virtual void ProcessControl() {}
	// Once after creation, before the first mode is set.
	virtual void Init() {}
	// Whether the game's freeze switch may stop this brain.
	virtual bool CanFreeze() const { return true; }
	// One of the owner's guns fired.
	virtual void OnGunFire() {}
	// How many animation sequences of the owner's set the brain starts
	// (sequences 0 up to this less one). A set with fewer leaves a brain that
	// waits on a missing one stuck; the data lint checks the sets against it.
	virtual int32_t AnimSequencesUsed() const { return 0; }

	// The mode registered under exactly that name; no mode when none is.
	void SetMode(const zoxStr& name);
	void SetMode(const char* name);
	// The name of the current mode; empty without one.
	const char* CurrentModeName() const;
	bool HasMode() const { return m_pCurrentMode.IsValid(); }
	// Calls the current mode, if there is one.
	void RunCurrentMode();

	// One tick: clears the turn goals, runs down the alert timer, then
	// ProcessControl.
	void Tick();

	// A mine came near (squared distance): kept unless a nearer one is
	// already reported.
	void ReactToMine(const zoxGameObject* mine, float distanceSquared);

	// Perception (zoxMorvaneAIBrainThink.cpp). A full think runs its
	// perception every ai.thinkTime ticks unless forced; the dodges and the
	// cloak run on every call. The awareness-only form casts no ray.
	void Think(bool bForce, bool bAwarenessOnly);
	// The alert timer runs, or the owner's room is seen from client player
	// 0's bike's room or from the room of the level's camera in use.
	bool VisibleToViewer() const;
	// Dodges of a homing missile, a reported mine and the target's fire.
	void AvoidCheck();
	// Another active enemy, in a room at sound distance 0, nearer than the
	// target, lies on the owner's line of fire.
	bool CheckFriendlyFire();

	// Line of sight from the owner: no wall and no scenery but the level's
	// object to defend in between. A ray that ends outside the owner's room
	// while it reports that room warns (once a second per enemy at most)
	// and answers false.
	bool HasClearLOS(const zoxVec3& position);
	// The owner could move straight to position with that radius: the
	// level's object move is tried and undone. The flag changes nothing.
	bool HasClearAccessibleLOS(const zoxVec3& position, float radius, bool unused);

	// Straight-line distance plus the level's sound distance between the rooms.
	float GetDistanceToTarget(const zoxMorvaneObject* object) const;
	// The search m_targetData.searchKinds asks for: players first (found
	// within ai.thinkRange), then path nodes, then mines.
	void GetDistanceToNearestTarget();
	void GetNearestPlayerTargetInAnyGroup();
	void GetNearestPathNodeTarget();
	void GetNearestMineTarget();
	// A player found within ai.thinkRange that is in the view cone, or
	// heard within ai.hearRange, and in clear sight becomes the target.
	void DoScan();
	// The owner's definition: its ai flag word and the ai values after it;
	// null without an owner.
	const enemyInfo_s* GetOwnerBehavior() const;
	uint32_t GetOwnerBehaviorFlags() const;

	// m_aimData for point seen from from in the frame of m (a world-to-local
	// matrix); a point at from gives 0, 0 and no turn bits.
	void AimAtPosition(const zoxMatrix& m, const zoxVec3& point, const zoxVec3& from);
	void AimAtPosition(const zoxMatrix& m, const zoxVec3& point);
	void AimAtTarget(const zoxMorvaneObject* target);
	// Where to aim at target's point for a shot of that speed from from,
	// leading by the target's thrust; the point itself when anticipate is
	// 0 or the speed is not above 0.
	zoxVec3 LookAheadPosition(float anticipate, const zoxMorvaneObject* target, const zoxVec3& point,
		const zoxVec3& from, float speed) const;
	zoxVec3 LookAheadPosition(float anticipate, const zoxMorvaneObject* target, const zoxVec3& point,
		float speed) const;
	zoxVec3 LookAhead(float anticipate, const zoxMorvaneObject* target, float speed) const;

	// Aims and fires the owner's turret guns at its living target
	// (zoxMorvaneAIBrainGuns.cpp): each gun with fire positions, while the
	// brain sees the target (a spline brain always), takes the angles to the
	// led aim point; a burst gun sweeps through its burst, another fires on
	// target within its range; shots spawn at the gun's muzzle.
	void UpdateGuns();

	void SetOwner(zoxMorvaneEnemy* owner);
	zoxMorvaneEnemy* Owner() const { return m_pOwner.Get(); }

	// A mode of a subclass: RegisterMode("MODE_Idle", this, &Brain::ModeIdle).
	template <typename T>
	void RegisterMode(const char* name, T* object, void (T::*function)()) {
		m_modes.RegisterByName(name, object, function);
	}

	uint32_t m_flags = 0;
	uint32_t m_avoidFlags = 0;
	float m_fModeTime = 1.0f;
	zoxDelegate m_modes;
	zoxDelegatePtr m_pCurrentMode;
	zoxRefCountPtr<zoxMorvaneEnemy> m_pOwner;
	zoxMorvaneNode* m_pPathNode = nullptr;
	targetData_s m_targetData;
	aimData_s m_aimData;
	float m_fTargetDistance = 0.0f;
	float m_fAlertTime = 0.0f;
	float m_fCloakTime = 0.0f;
	float m_fThinkTime = 0.0f;
	float m_fAvoidTime = 0.0f;
	float m_fPrimaryFireTime = 0.0f;
	float m_fSecondaryFireTime = 0.0f;
	float m_fRestrictTime = 0.0f;
	float m_fMineDistance = 0.0f;
	zoxVec3 m_vMinePosition;
	float m_fTurnYaw = 0.0f;
	float m_fTurnPitch = 0.0f;
	const primaryWeaponInfo_s* m_pSeenPrimary = nullptr;
	const secondaryWeaponInfo_s* m_pSeenSecondary = nullptr;

	// The game tick of HasClearLOS's last warning (not saved).
	int32_t m_iLOSWarningTick = LOS_NEVER_WARNED;
	static constexpr int32_t LOS_NEVER_WARNED = INT32_MIN;
	// Rays cast by HasClearLOS since the program started, for the benchmarks.
	static uint64_t s_losTraces;

protected:
	// The most enemies EnemiesAtHand gathers.
	static constexpr uint32_t MAX_AT_HAND = 128;
	// The other active enemies linked into the owner's room or the rooms
	// linked to it that lie at sound distance 0 from the owner's room, in
	// the rooms' list order (one linked into two rooms comes twice), up to
	// capacity; the count is answered.
	uint32_t EnemiesAtHand(zoxMorvaneEnemy** out, uint32_t capacity) const;
	// A saved rotation; one that is not a number (outside data) is none.
	static void ReadRotation(zoxArchive& archive, zoxQuat& rotation);

private:
	// One gun's angles and aim bits towards target; the brain's own aim is kept.
	void AimGun(zoxMorvaneEnemyGun& gun, const zoxMorvaneObject& target);
};

