#pragma once
/*
  zoxParticle: one live instance of one entry of a particle file: a
  projectile, mine, explosion, spark, debris piece, smoke puff or glow.

  Life: the manager takes a particle from the pool (g_cParticlePool) or
  makes one, fills in what the spawn call gave (origin, orientation,
  alignment code, flags, file and entry, owner, parent, propagation source,
  group) and calls Spawn, which draws every per-particle value from the
  entry plus its random spread (zoxParticleSpawn.cpp) and links the
  particle into the manager's live list. Each game tick then waits out the
  delay, raises the active event, animates, scales, fades, moves and counts
  the life down; at the end of its life the particle detonates (impact type
  10, 12 under water), retracts along its trail, or, when permanent or
  restarted, lives on while its owner does. Remove marks it; OnRemove and
  OnCleanup put it back into the pool, never freeing it during play.

  Network: a particle with a net id on the simulating side tells the clients
  about its position every 30 ticks while it moves, about its detonation and
  its removal; on a client such a particle never ends by itself (the
  network object table refuses to free its id) and waits for the server.

  Saving: the fields as archive chunks after the game object's, the entry
  as its index and the file's path; references as object ids fixed up once
  the whole save is read. A restored particle waits on the manager's
  late-link list until everything is loaded.

  m_liveLink is the live-list node (the game object's m_link is the game's
  object list). Movement and collision live in zoxParticleMovement.cpp,
  impacts in zoxParticleImpact.cpp, homing and mines in
  zoxParticleHoming.cpp; drawing is completed by its own sources.

  Threads: game thread only; the scene reads particles on the game thread.
*/
#include "core/zoxInterpolant.h"
#include "framework/zoxLinklist.h"
#include "game/framework/zoxActor.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxGameObject.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "game/effects/trails/zoxTrailOwner.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneObject;
class zoxParticleLaunchFrame;
class zoxTrail;
class zoxRandDraws;
struct drawLight_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;

class zoxRenderView;

class zoxParticle : public zoxGameObject, public zoxTrailOwner {
	ZOX_DECLARE_CLASS(zoxParticle)

public:
	// Bits of m_flags; the low ones come from the spawn call.
	static constexpr uint16_t FLAG_PERMANENT = 0x0001;
	static constexpr uint16_t FLAG_UNDERWATER = 0x0010;
	static constexpr uint16_t FLAG_BLOOD = 0x0020;
	static constexpr uint16_t FLAG_PRIMARY_WEAPON = 0x0080;
	static constexpr uint16_t FLAG_SECONDARY_WEAPON = 0x0100;
	static constexpr uint16_t FLAG_NO_PROPAGATION = 0x0200;
	static constexpr uint16_t FLAG_RETRACTING = 0x0400;
	static constexpr uint16_t FLAG_HOMING_LOCK = 0x0800;

	// Impact types the life cycle raises.
	static constexpr int32_t IMPACT_EXPIRE = 10;
	static constexpr int32_t IMPACT_ACTIVE = PRT_IMPACT_ACTIVE;
	static constexpr int32_t IMPACT_EXPIRE_UNDERWATER = 12;
	static constexpr int32_t IMPACT_ACTIVE_UNDERWATER = PRT_IMPACT_ACTIVE_UNDERWATER;
	// The alignment code of the life cycle's own impacts.
	static constexpr int32_t ALIGN_OWN = -9;

	static constexpr float WORLD_RADIUS = 40000.0f;
	static constexpr float SCALE_LIMIT_XY = 4096.0f;
	static constexpr float SCALE_LIMIT_Z = 400.0f;
	// Position updates go out after this many seconds of movement (30 ticks).
	static constexpr float SYNC_INTERVAL = 0.5f;
	static constexpr float SYNC_STEP = 0.016666668f;
	// The retraction reaction code of onCollide*.
	static constexpr int32_t COLLIDE_RETRACT = 8;
	// Not in the manager's tick order.
	static constexpr uint32_t NO_TICK_SLOT = 0xFFFFFFFFu;

	zoxParticle();
	~zoxParticle() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void OnRemove() override;
	void Remove() override;
	// Back into the pool: answers false, so the game keeps the memory.
	bool OnCleanup() override;
	void Spawn() override;

	// The part of the tick every particle runs.
	void InternalTick();
	void RemoveTrails();
	void Detonate();
	// Removes the particle when its owner is a bike.
	void CheckPlayerDestory();
	bool IsUnderWater() const { return (m_flags & FLAG_UNDERWATER) != 0; }
	float GetApproxRadius() const;
	zoxBound ComputeBounds() const;
	void RegisterInterpolants();
	void UnregisterInterpolants();
	void LinkToWorld();

	// Steps of the tick.
	void GravityWave();
	void UpdateAnimation();
	void UpdateScaling();
	void UpdateFade();
	void CheckExpire();
	void ProcessRetraction();
	void ProcessPropagation();
	// Movement and collision (zoxParticleMovement.cpp): per active tick
	// acceleration, sine wave, drag and gravity, propagation, the swept move
	// with its reactions, following the owner.
	void UpdateMovement();
	// Adds 2a along the direction; past minmaxVelocity the speed is set to 2a
	// times that limit (so only a = 0.5 holds the limit itself).
	void Accelerate();
	void MoveSineWave(float scale);
	void ProcessSyncPosition(const zoxVec3& oldOrigin);
	// Moves by move against water, objects and walls and reacts to what it met.
	void DoCollision(const zoxVec3& move);
	// The velocity response of reaction code (0-8) to a surface of normal n.
	void CollideVelocity(int32_t code, const zoxVec3& n, const zoxVec3& point, bool hitObject);
	// Homing and mines (zoxParticleHoming.cpp).
	void AimAtTarget();
	void ProcessMine();
	// The best target in the visible groups for a projectile whose owner has
	// none: nearer and better aligned than any found before it, in view.
	zoxActor* FindHomingTarget();
	// Line-of-sight casts the homing and mine searches made (game thread).
	static uint64_t s_searchRayCasts;
	// The weapon shape's type: -1 for a particle without a weapon.
	int32_t GetCollisionType() const;
	// How the ray cast widens what this shot meets.
	weaponCollisionInfo_s GetWeaponCollisionShape() const;

	// Impacts (zoxParticleImpact.cpp): the child, sound and event of the
	// entry's slot for an impact type.
	bool HasImpactEvent(int32_t type) const;
	void ImpactEvent(zoxActor* actor, int32_t type, int32_t alignment);
	void ImpactEvent(zoxActor* actor, int32_t type, const zoxQuat& rotation, int32_t alignment);
	zoxParticle* SpawnChildParticle(const zoxStr& name, const zoxQuat& rotation, uint16_t flags, int32_t alignment,
		int32_t netType);

	// Spawn set-up (zoxParticleSpawn.cpp), in InitializeData's order. The
	// steps with random spreads take their game draws from one run that
	// InitializeData opens for them all; a step called on its own opens its
	// own. The direction and the offset are turned by the launch frame
	// (zoxParticleLaunchFrame.h), which builds a projectile's only when it
	// is needed.
	void InitializeData();
	void SetupVariables();
	void SetupWeapons();
	void PlayStartupSound();
	void SetupPositionSyncing();
	zoxParticleLaunchFrame SetupInitialMatrix();
	void SetupAnimation();
	void SetupInstances();
	void SetupDelayTime(zoxRandDraws& draws);
	void SetupLifeTime(zoxRandDraws& draws);
	void SetupScale(zoxRandDraws& draws);
	void SetupSpeed(zoxRandDraws& draws);
	void SetupBounces(zoxRandDraws& draws);
	void SetupRotation(zoxRandDraws& draws);
	void SetupGravity(zoxRandDraws& draws);
	void SetupSineWave(zoxRandDraws& draws);
	void SetupDirection(zoxParticleLaunchFrame& frame, zoxRandDraws& draws);
	void SetupPosition(zoxParticleLaunchFrame& frame, zoxRandDraws& draws);
	void SetupColor();
	void SetupScaleToOwner();
	void SetupChargeScale();
	void SpawnSpecialEffects();
	zoxVec3 GetAimDirection();
	void RandomizeColors();
	// Colours as three floats in 0..255; amount a signed byte.
	static void SetHue(zoxVec3& out, int8_t amount, const zoxVec3& in);
	static void SetSaturation(zoxVec3& out, int8_t amount, const zoxVec3& in);
	static void SetBrightness(zoxVec3& out, int8_t amount, const zoxVec3& in);

	// Drawing (zoxParticleDrawer.cpp): the orientation by alignment code, the
	// view-dependent size factor, the particle's matrix for a view and the
	// matrix its model is drawn with.
	const zoxMatrix& GetDrawMatrix(const zoxRenderView& view);
	// The same for local player 0's view (child particles' spawn frames).
	const zoxMatrix& GetDrawMatrix();
	zoxVec2 GetRotationPivot() const;
	float GetUserScale(const zoxRenderView& view);
	zoxMatrix CreateModelViewMatrix(const zoxRenderView& view);
	zoxMatrix GetMatrixForModel(const zoxRenderView& view);
	zoxVec3 GetDrawScale() const;
	float GetDrawWhiteAlpha() const;

	// What its trails follow (zoxTrailOwner.h): the trails hang on m_trails,
	// the entry is their kind and m_ownerId their shooter.
	zoxGameObject& TrailObject() override { return *this; }
	zoxVec3 TrailDirection() const override { return m_direction; }
	zoxVec3 TrailDrawOrigin() const override { return GetDrawOrigin(); }
	zoxLinklist<zoxTrail>& Trails() override { return m_trails; }
	uint8_t TrailFlags() const override;
	const void* TrailKind() const override { return m_pInfo; }
	uint32_t TrailShooterId() const override { return m_ownerId; }

	// What drawing shows between ticks.
	zoxVec3 GetDrawOrigin() const { return m_originInterp.IsRegistered() ? m_originInterp.GetValue() : m_vOrigin; }
	zoxVec3 GetDrawDirection() const {
		return m_directionInterp.IsRegistered() ? m_directionInterp.GetValue() : m_direction;
	}
	zoxVec3 GetDrawRotation() const {
		return m_rotationInterp.IsRegistered() ? m_rotationInterp.GetValue() : m_rotation;
	}
	zoxVec3 GetSineOffset() const {
		return m_sineOffsetInterp.IsRegistered() ? m_sineOffsetInterp.GetValue() : m_sineOffset;
	}

	// What every tick reads comes first, right after the game object's own
	// fields and within the object's first 272 bytes, so that a tick of many
	// particles touches five cache lines of each and no others (the owner,
	// the sprite frame and the sine phase are read only by the steps that use
	// them; Tick fetches those bytes of a particle some places ahead in the
	// manager's tick order); the rest follows in the order of the record.
	const particleFx_s* m_pInfo = nullptr;
	zoxRefCountPtr<zoxParticle> m_propagationSource;
	zoxRefCountPtr<zoxMorvaneObject> m_shootable;
	const secondaryWeaponInfo_s* m_pSecondaryWeapon = nullptr;
	float m_delayTime = 0.0f;
	float m_life = 0.0f;
	float m_tickAccum = 1.0f;
	float m_activeTime = 0.0f;
	float m_gravity = 0.0f;
	uint32_t m_group = 0;
	uint16_t m_flags = 0;
	bool m_bAnimating = false;
	int8_t m_alignment = -1;
	// Its place in the manager's tick order.
	uint32_t m_tickSlot = NO_TICK_SLOT;
	zoxVec3 m_scaleInc;
	zoxVec3 m_rotation;
	zoxVec3 m_rotationInc;
	zoxVec3 m_velocity;
	zoxVec3 m_oldOrigin;
	zoxVec3 m_direction;
	zoxVec2 m_sineFrequency;
	zoxVec2 m_sineAmplitude;

	zoxRefCountPtr<zoxActor> m_owner;
	int32_t m_frame = 0;
	int32_t m_frameTime = 0;
	bool m_bRestart = false;
	bool m_bReverse = false;
	zoxVec2 m_sinePhase;
	zoxLinklist<zoxParticle> m_liveLink;
	zoxRefCountPtr<zoxParticle> m_parent;
	const prtFile_s* m_pFile = nullptr;
	zoxVec3 m_sourceOrigin;
	float m_speed = 0.0f;
	zoxQuat m_orientation;
	zoxVec3 m_offset;
	zoxVec4 m_whiteColor;
	zoxVec4 m_blackColor;
	zoxMatrix m_drawMatrix;
	zoxPlane m_plane{0.0f, 0.0f, 1.0f, 0.0f};
	zoxQuat m_drawQuat;
	int32_t m_instances = 0;
	int32_t m_bounces = -1;
	float m_viewDistance = 0.0f;
	float m_reservedFloat = 0.0f;
	zoxLinklist<zoxTrail> m_trails;
	zoxVec3 m_reservedVec;
	zoxVec3 m_lastVelocity;
	zoxInterpolant<zoxVec3> m_originInterp;
	zoxInterpolant<zoxVec3> m_scaleInterp;
	zoxInterpolant<zoxVec3> m_directionInterp;
	zoxInterpolant<zoxVec3> m_rotationInterp;
	zoxInterpolant<zoxVec3> m_sineOffsetInterp;
	zoxInterpolant<float> m_whiteAlphaInterp;
	zoxInterpolant<float> m_blackAlphaInterp;
	uint32_t m_ownerId = 0;
	zoxColor m_tint{0, 0, 0, 255};
	zoxMatrix m_prevWorldMatrix;
	zoxVec3 m_sineOffset;
	const primaryWeaponInfo_s* m_pPrimaryWeapon = nullptr;
	uint8_t m_powerLevel = 0;
	float m_charge = 0.0f;
	drawLight_s* m_pLight = nullptr;
	bool m_bSyncPending = false;
	float m_syncTime = 0.0f;
	zoxVec3 m_lastSyncOrigin;

private:
	void PullObjects(float radius);
	// The expiry reaction, then out of play.
	void Expire();
	void ObjectHit(zoxMorvaneObject& object, const zoxPlane& plane, bool plainSurface);
	zoxQuat ImpactOrientation(const zoxPlane& plane) const;
	// Keeps the particle in the group its move reached, or the first that
	// holds its origin; a particle outside every group expires.
	void StayInLevel(uint32_t reached);
	// Retracting or without any collision reaction: the move meets nothing.
	inline bool MovesFreely() const;
	inline void MoveFreely(const zoxVec3& move);
	// InternalTick's steps once its checks have passed: Tick takes them in too.
	inline void TickSteps();
	// UpdateMovement's body, which the tick takes in without a call
	// (zoxParticleMoveStep.h, with the two above).
	inline void MoveStep();
	// Whether this side may end a networked particle by itself.
	bool MayEndHere() const;
};

// Saved particle references: the object id, queued for the fix-up on reading.
zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxParticle>& reference);
bool operator>>=(zoxRefCountPtr<zoxParticle>& reference, zoxArchive& archive);
