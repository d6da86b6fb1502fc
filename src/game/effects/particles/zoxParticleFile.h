#pragma once
/*
  The particle definition files ("particles/..."): one file describes one
  effect as a list of entries; each entry is read into a particleFx_s, whose
  fields carry the names of their keys. A file names itself to code and to
  the network by its typeID.

  Grammar (tokens; braces, brackets and "=" are tokens of their own):
    fx [ N ] = { typeID = id  entry x N }
    entry:  { key-lines }  or  { [ local ] { key-lines } [ network ] { key-lines } }
    key line: key = value, or onImpact { impact-lines }
    impact line: particle = "..." | soundSfx = n | eventID = n |
                 params = { f x 8 } | [ slot ] { impact-lines }
  Every other top-level token is skipped. A plain entry is copied into its
  network twin; an entry of mode blocks gives no copy (a mode it does not
  name keeps the constructed defaults).

  ParseParticleFile is the one reader: tokens in, file record out. What the
  reader cannot decide alone it hands to its listener: warnings (with their
  line), the typeID claim, and the names of sprites, models and lens flares
  to resolve. The game resolves them through its managers, the data lint
  checks them against the pack. Fatal mistakes (a missing expected token, a
  bad token inside an impact block, an impact slot outside 0-13) go through
  the parser's Error, which never returns in the game and throws in the
  parser's exception mode. A typeID above PRT_MAX_TYPE_ID is such a
  mistake too: the manager keeps a table slot for every typeID below the
  highest claimed.

  Threads: whoever loads; the records are read-only once loaded except for
  liveCount (game thread).
*/
#include "framework/zoxStr.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"

#include <cstdint>
#include <memory>

class zoxLexer;
struct sprite_s;
class zoxMorvaneLensFlare;

// One impact type's reaction.
struct prtImpactInfo_s {
	float params[8] = {};
	int32_t eventID = -1;
	zoxStr particle;
	int32_t soundSfx = -1;

	// Whether the slot does anything: a sound, a child particle or an event.
	bool Reacts() const { return soundSfx >= 0 || !particle.IsEmpty() || eventID >= 0; }
};

// Impact types 0-13 index onImpact.
constexpr int32_t PRT_IMPACT_TYPES = 14;
// Entries one effect block may hold: an entry keeps its index in a byte.
constexpr int32_t PRT_MAX_ENTRIES = 256;
// The highest typeID a file may claim.
constexpr int32_t PRT_MAX_TYPE_ID = 4095;
// Live particles one entry may have, projectiles aside.
constexpr int32_t PRT_MAX_LIVE_PER_ENTRY = 384;

// The impact types of the active event, and of the same under water.
constexpr int32_t PRT_IMPACT_ACTIVE = 11;
constexpr int32_t PRT_IMPACT_ACTIVE_UNDERWATER = 13;

// Steps of a particle's tick that an entry may need (particleFx_s::tickSteps):
// a clear bit lets every tick skip the step's own tests.
constexpr uint16_t PRT_TICK_ACTIVE_EVENT = 0x0001;
constexpr uint16_t PRT_TICK_ACTIVE_EVENT_UNDERWATER = 0x0002;
constexpr uint16_t PRT_TICK_HOMING = 0x0004;
constexpr uint16_t PRT_TICK_ACCELERATE = 0x0008;
constexpr uint16_t PRT_TICK_COLLIDES = 0x0010;
constexpr uint16_t PRT_TICK_ALL = 0x001F;

struct particleFx_s {
	particleFx_s() = default;
	// The entry copy: everything but the lens flare, trails, pickup type,
	// weapon ids, stick depth and impact slots, which keep this entry's own.
	particleFx_s(const particleFx_s& other) { CopyFrom(other); }
	particleFx_s& operator=(const particleFx_s& other) {
		CopyFrom(other);
		return *this;
	}
	void CopyFrom(const particleFx_s& other);
	// What the loader sets when it begins the entry at position i.
	void Begin(uint8_t position);
	// Works tickSteps out from the fields; the reader calls it once an entry
	// is read, and a copy keeps it true to what it copied.
	void DeriveTickSteps();

	bool bFadeout = false;
	bool bUserScale = false;
	bool bAlignOnBottom = false;
	bool bAddOffset = false;
	bool bAddVelocity = false;
	bool bNoHitSource = false;
	bool bActorInstance = false;
	bool bTextureWrapMirrorWidth = false;
	bool bTextureWrapMirrorHeight = false;
	bool bScaleLerp = false;
	bool bDrawOnBottom = false;
	bool bDepthBuffer = false;
	bool bUseSourceOrientation = false;
	bool bForwardPropSwoosh = false;
	bool bDestroyOnWaterSurface = false;
	bool bPropagateChildren = false;
	bool bProjectile = false;
	bool bLensFlares = false;
	bool bNoSpawnNear = false;
	bool bNoSpawnFar = false;
	bool bNoDirection = false;
	bool bReflectChildParticles = false;
	bool bBlood = false;
	bool bNoWallSpawn = false;
	bool bNoGroundSpawn = false;
	bool bSyncSourcePosition = false;
	bool bScreenAlignSwoosh = false;
	bool bSpawnLight = false;
	bool bNoForcedRestart = false;
	bool bNetSpawned = false;
	bool bNetLatched = false;
	bool bNetLatencyComp = false;
	bool bPermanent = false;
	bool bNoTriggerEvents = false;
	bool bAdditive = false;
	bool bCullInNonVisibleGroup = false;
	bool bPropagateWeaponCharge = false;
	bool bRedirectTargetAim = false;
	bool bOffsetToCamera = false;
	bool bGravityWave = false;
	bool bScaleToOwner = false;
	bool bCollideWater = false;
	bool bDestroyOnWater = false;
	bool bMakeBloodSplats = false;
	bool bSetCamera = false;
	bool bSineMoveModelOnly = false;

	int32_t onCollideActor = 0;
	int32_t onCollideWall = 0;
	int32_t onCollideFloor = 0;
	int32_t animtype = 0;
	int32_t visibilityType = 2;

	// Owned by the sprite manager and the lens-flare definitions.
	const sprite_s* sprite = nullptr;
	const sprite_s* laser = nullptr;
	const zoxMorvaneLensFlare* lensflare = nullptr;

	zoxStr trail_1;
	zoxStr trail_2;

	zoxVec3 translation;
	zoxVec3 translationRandom;
	zoxVec3 rotation;
	zoxVec3 rotationRandom;
	zoxVec3 rotationInc;
	zoxVec3 rotationIncRandom;
	zoxVec3 scale;
	zoxVec3 scaleRandom;
	zoxVec3 scaleInc;
	zoxVec3 scaleIncRandom;

	float shadowScale = 0.0f;
	float nearScale = 0.0f;
	float farScale = 0.0f;
	float extraScale = 0.0f;

	zoxVec3 direction;
	zoxVec3 directionRandom;
	zoxVec2 amplitude;
	zoxVec2 amplitudeRandom;
	zoxVec2 frequency;
	zoxVec2 frequencyRandom;
	zoxVec2 phase;
	zoxVec2 phaseRandom;
	int8_t sineWaveFadeIn = 0;

	float gravity = 0.0f;
	float gravityRandom = 0.0f;
	float velocity = 0.0f;
	float velocityRandom = 0.0f;
	float bounceEnergy = 0.0f;
	float bounceEnergyRandom = 0.0f;
	int32_t maxBounces = 0;
	int32_t maxBouncesRandom = 0;
	float groundFriction = 0.0f;
	float airFriction = 0.0f;
	float waterFriction = 0.0f;
	float acceleration = 0.0f;
	float minmaxVelocity = 0.0f;
	float minReflectLifeTime = 0.0f;

	zoxVec3 whiteColor1;
	zoxVec3 whiteColor2;
	zoxVec3 blackColor1;
	zoxVec3 blackColor2;
	float hueRandom = 0.0f;
	float saturationRandom = 0.0f;
	float brightnessRandom = 0.0f;

	int32_t frames = 0;
	int32_t framesRandom = 0;
	int8_t probability = 0;
	uint8_t visibility = 0;
	int32_t instances = 0;
	int32_t instancesRandom = 0;
	int8_t fadeInTime = 0;
	int8_t fadeOutTime = 0;
	int8_t animSpeed = 0;
	uint8_t inBetweens = 0;
	int8_t maxDelay = 0;
	int8_t alignment = 0;
	uint8_t alert = 0;
	int32_t activeDelay = 0;

	float softness = 0.0f;
	float maxAngleChangePerFrame = 0.0f;
	float delayBeforeAiming = 0.0f;
	zoxVec3 light_color;
	float light_falloff = 0.0f;
	float light_intensity = 0.0f;
	float light_scale = 0.0f;
	float light_minTime = 0.0f;

	int32_t spawnSound = -1;
	int32_t pickupType = 0;
	int32_t primaryWeaponID = -1;
	int32_t secondaryWeaponID = -1;
	float stickDepth = 0.0f;

	zoxMorvaneMXRenderResourcePtr model;

	prtImpactInfo_s onImpact[PRT_IMPACT_TYPES];

	mutable int32_t liveCount = 0;
	uint8_t index = 255;
	// PRT_TICK_ bits; an entry built field by field keeps every step until
	// DeriveTickSteps runs, so its tick tests them all.
	uint16_t tickSteps = PRT_TICK_ALL;
};

// One loaded file; its two entry arrays have the same length and order.
struct prtFile_s {
	prtFile_s() = default;
	prtFile_s(const prtFile_s& other) { *this = other; }
	prtFile_s& operator=(const prtFile_s& other);
	prtFile_s(prtFile_s&&) = default;
	prtFile_s& operator=(prtFile_s&&) = default;

	uint32_t Count() const { return count; }
	// Replaces the entries with n constructed ones in each array.
	void Allocate(uint32_t n);

	std::unique_ptr<particleFx_s[]> particle;
	std::unique_ptr<particleFx_s[]> netParticle;
	uint32_t count = 0;
	int32_t typeID = -1;
	bool bLoaded = false;
	zoxStr name;
};

// What the reader hands out while it reads a file.
class prtFileListener {
public:
	enum nameKind_e : int32_t { NAME_SPRITE, NAME_LASER, NAME_MODEL, NAME_LENSFLARE, NAME_PARTICLE, NAME_TRAIL };

	virtual ~prtFileListener() = default;
	// A warning; text ends with its line break.
	virtual void Warning(int32_t line, const char* text) = 0;
	// The effect block claims typeID (0 to PRT_MAX_TYPE_ID), at line.
	virtual void ClaimTypeID(int32_t typeID, int32_t line) = 0;
	// A name the file refers to; the sprite, laser, model and lens-flare
	// kinds are resolved into the entry here. An impact slot's particle
	// comes without an entry.
	virtual void Named(nameKind_e kind, const char* name, int32_t line, particleFx_s* entry) = 0;
};

// Reads the whole text of the lexer into file (whose name is kept). The
// answer is bLoaded: false when an unknown mode name ended the read early.
bool ParseParticleFile(zoxLexer& lexer, prtFile_s& file, prtFileListener& listener);
// One onImpact block into the entry's fourteen slots.
void ParseParticleImpactInfo(prtImpactInfo_s* slots, zoxLexer& lexer, prtFileListener& listener);
