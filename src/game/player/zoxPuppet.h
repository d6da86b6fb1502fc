#pragma once
/*
  zoxPuppet: a player's bike. Its owner (a zoxPlayer) steers it with the
  per-tick command; its skin gives it a handling block (zoxBikeDefinitions.h,
  the normal one, or the underwater one while the bike is submerged) that
  scales every step of the flight model.

  One tick (zoxPuppet.cpp): the command reaches the demo service first; the
  engine's loop is kept going while the bike flies in play; the
  timers run (stealth, invulnerability, locked controls, shake, view
  springs); the controls turn the command into thrust and turn rates; the
  bike rotates (the base's Rotate, which rebuilds the movement from the
  thrust), its velocity is clamped to twice the block's top speed and the
  push (knock-back, forces, rebounds) is added; the level's collision move
  may shorten and slide it; water is entered or left; the bike moves, takes
  its group, relinks, may be put back inside the level by the position ring
  and reacts to the level's goals, forces, trigger areas and teleporters
  along the move; thrust, push and bank are damped last.

  The move that the level's areas, forces and teleporters see starts where
  the last tick left the bike: the same place as the start of this tick's
  own move unless something put the bike elsewhere in between (a placement
  on a start point, a reset or a teleporter starts the next move afresh).

  Damage (zoxPuppetDamage.cpp) is decided on the simulating side: the
  shield takes a hit before the hull, team mates do nothing, force up to 64
  knocks the bike back; the result is applied here or from the simulating
  machine's message. A killed bike is dying (it spins, 120 ticks or until it
  strikes something), then exploded (hidden, its rider's possessions
  scattered, the death camera orbiting it), after 250 ticks waiting, and
  any action then asks the rules to respawn it (death states 1-4 in
  m_deathState; 0 alive). Only Reset brings it back to 0.

  State word m_stateFlags: see the STATE_ constants.

  Threads: game thread.
*/
#include "core/zoxInterpolant.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/player/zoxMorvanePlayerMPSfxHandle.h"
#include "game/player/zoxMorvanePlayerPositionBackup.h"
#include "math/zoxMatrix.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneComponentedObject;
class zoxMorvaneLevel;
class zoxPlayer;
class zoxPlayerCmd;
class zoxRenderView;
struct bikeMod_t;
struct playerSkinInfo_s;

// The bike's model: an MX model, or a componented model made of MX models.
struct zoxMorvaneModelReference {
	zoxMorvaneMXRenderResourcePtr* m_pModel = nullptr;
	zoxMorvaneComponentedObject** m_ppCOB = nullptr;
	// Starts the spot effects of every MX model of the componented model.
	void Spawn();
};

class zoxPuppet : public zoxMorvaneBike {
	ZOX_DECLARE_CLASS(zoxPuppet)

public:
	// State word bits.
	static constexpr uint32_t STATE_NOCLIP = 0x1;
	static constexpr uint32_t STATE_DEAD = 0x4;
	static constexpr uint32_t STATE_GOD = 0x8;
	static constexpr uint32_t STATE_SPECTATING = 0x10;
	static constexpr uint32_t STATE_FLOATCAM = 0x20;
	static constexpr uint32_t STATE_NITRO = 0x40;
	static constexpr uint32_t STATE_SHIELD_CRITICAL = 0x80;
	static constexpr uint32_t STATE_HULL_CRITICAL = 0x100;
	static constexpr uint32_t STATE_DEMIGOD = 0x200;
	static constexpr uint32_t STATE_HEADLIGHTS = 0x400;
	static constexpr uint32_t STATE_CONTROLS_LOCKED = 0x800;
	static constexpr uint32_t STATE_TIMED_INVUL = 0x1000;
	static constexpr uint32_t STATE_AUTOMAP = 0x2000;
	static constexpr uint32_t STATE_REBORN = 0x4000;
	static constexpr uint32_t STATE_REARVIEW = 0x8000;
	// The names the cheats use.
	static constexpr uint32_t FLAG_NOCLIP = STATE_NOCLIP;
	static constexpr uint32_t FLAG_GOD = STATE_GOD;
	static constexpr uint32_t FLAG_DEMIGOD = STATE_DEMIGOD;

	// Bike flag bits (m_dwShipFlags); stealth and invulnerability are the base's.
	static constexpr uint32_t OBJFLAG_CHARGING = 0x2;
	static constexpr uint32_t OBJFLAG_AFTERBURNER = 0x4;
	static constexpr uint32_t OBJFLAG_FIRED_PRIMARY = 0x8;
	static constexpr uint32_t OBJFLAG_FIRED_SECONDARY = 0x10;
	static constexpr uint32_t OBJFLAG_UNDERWATER = 0x80;
	static constexpr uint32_t OBJFLAG_BIKE = 0x2000;
	static constexpr uint32_t OBJFLAG_GOLDEN_POWER_CELL = 0x4000;

	// Handling block factors by number.
	enum bikeModFactor_e : int32_t {
		MOVE_MAXSPEED = 0,
		MOVE_ACCEL,
		MOVE_DEACCEL,
		TURBO_MAXSPEED,
		TURBO_ACCEL,
		TURBO_DEACCEL,
		TURN_MAXSPEED,
		TURN_ACCEL,
		TURN_DEACCEL,
		ROLL_MAXSPEED,
		ROLL_ACCEL,
		ROLL_DEACCEL,
		BANK_MAXSPEED,
		BANK_ACCEL,
		BANK_DEACCEL,
		START_SHIELD,
		START_HULL,
		AUTO_LEVEL,
	};

	// Shield and hull of a bike without a block.
	static constexpr float DEFAULT_MAX = 128.0f;
	// An effect asked for with no time of its own runs this long.
	static constexpr float DEFAULT_EFFECT_TICKS = 1800.0f;
	// The least bike's full shield (the pickups' tests compare with it).
	static constexpr float MAX_SHIELD = DEFAULT_MAX;
	// How near a bike's path must pass a pickup to take it.
	static constexpr float PICKUP_REACH = 112.5f;
	// After a reset.
	static constexpr float CONTROL_LOCK_TICKS = 15.0f;
	static constexpr float RESET_INVUL_TICKS = 60.0f;
	// Turn rates become radians per tick by this.
	static constexpr float ANGULAR_SCALE = 0.021126762f;
	// How fast the idle blend follows the bike's stillness.
	static constexpr float IDLE_BLEND_RATE = 0.0061558187f;
	static constexpr float IDLE_SPEED = 0.5f;
	// The engine's loop rises from its idle pitch at rest to its top pitch at
	// the top speed nitro allows (units a tick); smaller changes than the
	// step are not sent.
	static constexpr float ENGINE_IDLE_PITCH = 0.8f;
	static constexpr float ENGINE_TOP_PITCH = 1.3f;
	static constexpr float ENGINE_TOP_SPEED = 26.625f;
	static constexpr float ENGINE_PITCH_STEP = 0.01f;
	static constexpr float MAX_AFTERBURNER = 45.0f;
	static constexpr float NITRO_PER_TICK = 1.0f / 12.0f;
	static constexpr float SHAKE_TICKS = 120.0f;
	static constexpr float FIRE_REVEAL_FADE = 1.0f / 120.0f;
	// Every this many ticks a bike inside the level stores its position.
	static constexpr int32_t POSITION_SAMPLE_TICKS = 32;

	// Death states (m_deathState).
	static constexpr uint32_t DEATH_ALIVE = 0;
	static constexpr uint32_t DEATH_DYING = 1;
	static constexpr uint32_t DEATH_EXPLODED = 2;
	static constexpr uint32_t DEATH_WAITING = 3;
	static constexpr uint32_t DEATH_RESPAWN = 4;
	// A dying bike spins this long before it blows up.
	static constexpr float DYING_TICKS = 120.0f;
	// The death camera runs this long before an action may ask to respawn.
	static constexpr float LIMBO_TICKS = 250.0f;
	static constexpr float DEATH_CAM_DISTANCE = 375.0f;
	// Hits pushing harder than this knock nothing back.
	static constexpr float KNOCKBACK_FORCE_LIMIT = 64.0f;
	static constexpr float KNOCKBACK_FORCE_CAP = 16.0f;
	static constexpr float KNOCKBACK_PUSH = 0.25f;
	static constexpr float SHIELD_CRITICAL = 10.0f;
	static constexpr float HULL_CRITICAL = 64.0f;
	// After a scatter hit: no pickups and no pain sound for this long.
	static constexpr float SCATTER_TICKS = 60.0f;
	// What a scatter hit or an explosion throws out at most.
	static constexpr uint32_t SCATTER_ITEMS = 10;
	static constexpr int32_t WARNING_TICKS = 300;

	// A camera angle that follows its target with damping.
	struct viewSpring_s {
		float value = 0.0f;
		float target = 0.0f;
		float offset = 0.0f;
		float damping = 0.1f;
		float targetRate = 16.0f;
		float valueRate = 10.0f;
	};

	zoxPuppet();
	~zoxPuppet() override;

	bool NetworkControlled() override;
	void Tick() override;
	void Spawn() override;
	void Remove() override;
	void OnOutOfBounds() override {}
	void InitTransientData() override;
	bool CanDetonateMines() override { return true; }
	float MaxShield() override;
	float MaxHull() override;
	float StealthDrawFactor() override;
	void UpdateBoundingBox() override;
	bool NeedsSceneProcessing() override { return true; }
	// What the folders below the player ask of the bike (zoxPuppetDamage.cpp).
	int32_t RiderId() const override;
	int32_t RiderTeam() const override;
	void Shake(float ticks, float amount) override;
	bool UseKey(int32_t number) override;
	bool RiderWeapons(riderWeapons_s& out) const override;

	// Back to the starting state (respawn).
	void Reset();
	// Under water or not, as the level says for the origin; no entry sound.
	void SetUnderwaterStatus();
	void Submerge();
	void Emerge();
	void ProcessNormalControls(zoxPlayerCmd& command);
	void UpdateShake();
	void SetStealth(float ticks) override;
	void SetInvul(float ticks) override;
	void RevealAutomap() override { m_stateFlags |= STATE_AUTOMAP; }

	// Spawn, skin, placement, damage, death and saving (zoxPuppetDamage.cpp).
	// Binds bike and the game's player of that index.
	void SetOwner(int32_t playerIndex);
	// The skin by name: the game's error for a skin that does not exist or
	// whose handling block is not defined.
	void SetSkin(const char* name);
	// Reloads the model of the skin (the alternative one while the game's
	// alternative-models cheat is on).
	void LoadSkinModel();
	// Places the bike on start point index of the level; false (no start)
	// for an index the level does not have.
	bool SetPlayerStart(int16_t index);
	void SetSpectate(bool on);
	// Decides a hit on the simulating side: team mates do nothing, the
	// shield takes it before the hull, force up to 64 knocks the bike back.
	void OnDamage(zoxMorvaneObject* attacker, float damage, const zoxVec3& point, const zoxVec3& direction,
		float force) override;
	// Applies a decided hit (here, or from the simulating machine's message).
	void OnDamageResults(zoxMorvaneObject* attacker, float damage, float shield, float hull,
		const zoxVec3& direction, float knockback);
	void Kill(zoxMorvaneObject* killer);
	void ProcessDeathControls(zoxPlayerCmd& command);
	void ProcessLimboControls(zoxPlayerCmd& command);
	void UpdateDeathCam(zoxPlayerCmd& command);
	void Explode();
	void OnScatter() override;
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	playerSkinInfo_s* Skin() const { return m_pSkin; }
	// On the simulating side, for a live bike in play that is neither a
	// ghost nor reeling from a scatter hit: every pickup linked into the
	// bike's group that is present, not taken and not hidden, whose sphere
	// the move from..the bike's position meets, is offered to the bike's
	// player when no wall or object stands on that move (zoxPuppetView.cpp).
	void CheckPickups(const zoxVec3& from, uint32_t fromGroup);
	// Flag chase and capture the flag: a bike carrying a flag into its
	// team's goal scores (or returns its own flag) on the simulating side.
	void CheckGoals(const zoxVec3& oldOrigin);
	// Bike flag bits of the bounty, the chase flag and the team flags (team 0 first).
	// Game flags word (the cheats'): nitro never runs out.
	static constexpr uint32_t GAMEFLAG_INFINITE_NITRO = 0x200;
	static constexpr uint32_t OBJFLAG_BOUNTY = 0x40000;
	static constexpr uint32_t OBJFLAG_CHASE_FLAG = 0x80000;
	static constexpr uint32_t OBJFLAG_TEAM_FLAG_0 = 0x100000;
	// The bike's view and scene (zoxPuppetView.cpp).
	// Kicks the three view springs away from a hit's direction.
	void PullViewFromDirection(const zoxVec3& direction, float strength);
	// Takes a light record from the scene's pool as the headlight.
	void ToggleFlashlight();
	// The incoming-missile voice, at most once every three seconds.
	void AlertIncoming() override;
	// The float camera's group while it is on, else the bike's.
	uint32_t GetViewingGroup() const;
	// The player's camera: origin, rotation, size and projection.
	void SetupView(zoxRenderView& view);
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;
	// Follows the bike to the nearest path node it can see.
	void UpdateNearestNode() override;
	// What the frame shows between ticks.
	zoxVec3 DisplayOrigin() const;
	zoxQuat DisplayRotation() const;
	float DisplayBank() const;

	// The handling block's factor (0 without a block).
	float Mod(bikeModFactor_e factor) const;
	// The farthest the bike can move in one tick: its flight and the push
	// at their limits, on land or in water.
	float MaxStepPerTick() const;
	// The next move the level's areas see starts from where the bike is now.
	void StartMoveHere();
	// Puts the bike at rest at origin in group: put, not flown, so the way
	// from where it was takes no pickups, crosses no areas and has no move
	// to sweep or undo.
	void PutAtRest(const zoxVec3& origin, uint32_t group);

	zoxPlayer* m_pOwner = nullptr;
	uint32_t m_stateFlags = 0;
	int16_t m_startIndex = -1;
	bikeMod_t* m_pBikeMod = nullptr;
	zoxVec3 m_angularVelocity;
	float m_bank = 0.0f;
	float m_bobTime = 0.0f;
	float m_speed = 0.0f;
	float m_idleBlend = 0.0f;
	float m_afterburner = 0.0f;
	zoxInterpolant<zoxQuat> m_rotationInterp;
	zoxInterpolant<float> m_bankInterp;
	zoxInterpolant<float> m_bobInterp;
	zoxMorvaneModelReference m_modelRef;
	float m_animTime = 0.0f;
	playerSkinInfo_s* m_pSkin = nullptr;
	zoxMatrix m_viewMatrix;
	uint32_t m_viewGroup = 0;
	float m_deathCamAngle = 0.0f;
	float m_deathTime = 0.0f;
	float m_controlLockTime = 0.0f;
	float m_invulTime = 0.0f;
	float m_fireRevealTime = 0.0f;
	uint32_t m_deathState = 0;
	viewSpring_s m_viewSprings[3];
	float m_shakeTime = 0.0f;
	float m_shakeAmount = 0.0f;
	float m_shakeRetarget = 0.0f;
	float m_stealthTime = 0.0f;
	float m_incomingAlertTime = 0.0f;
	float m_scatterTime = 0.0f;
	// Statistics, each -1..1.
	float m_statTurn[3] = {};
	float m_statBank = 0.0f;
	float m_statThrust[3] = {};
	zoxMorvaneBikerVoice m_voice;
	// The engine's loop (the sound player's id, 0 when none) and its pitch.
	uint32_t m_engineSound = 0;
	float m_enginePitch = 0.0f;
	zoxMorvanePlayerPositionBackup m_positionBackup;
	zoxMorvanePlayerMPSfxHandle m_mpSfx;

	// The model itself, which m_modelRef points at.
	zoxMorvaneMXRenderResourcePtr m_pModel;
	zoxMorvaneComponentedObject* m_pCOB = nullptr;
	// Last frame's drawn world matrix, for the model's motion.
	zoxMatrix m_prevDrawMatrix;
	// In play for the game's bike walks (the player takes it out of play).
	bool m_bInPlay = false;
	// Model reloads so far and whether the last one took the alternative model.
	int32_t m_iSkinLoads = 0;
	bool m_bAltModel = false;
	// Where the last tick left the bike: the start of the level's checks
	// and of the pickup check of the next move.
	zoxVec3 m_vLastTickOrigin;
	uint32_t m_dwLastTickGroup = 0;
	bool m_bHasLastTickOrigin = false;

private:
	void RunTimers();
	// Keeps the engine's loop going at the pitch of the last tick's speed
	// while the bike flies in play, and stops it otherwise.
	void RunEngineSound();
	// Steps of the tick from the rotation on.
	void RunFlight();
	// The level's forces, trigger areas and teleporters along the move.
	void ReactToMove(const zoxVec3& from, uint32_t fromGroup);
	// The water the bike is in damages it or gives it shield.
	void TakeWaterDamage(zoxMorvaneLevel& level);
	void UpdateStatistics();
	// The skin's normal and underwater blocks (null without a skin).
	bikeMod_t* NormalBlock() const;
	bikeMod_t* UnderwaterBlock() const;
	void EnterWater(bool withSound);
	void LeaveWater(bool withSound);
};
