// The particle file reader and the entry records' copies.
#include "game/effects/particles/zoxParticleFile.h"

#include "core/zoxLexer.h"

#include <cstring>

// Entry copy and set-up --------------------------------------------------------------

namespace {

// The switches of an entry.
void CopyParticleFlags(particleFx_s& to, const particleFx_s& from) {
	// Plain member by member copying: a switch added to the entry but not here keeps the target's
	// old value after CopyFrom, with nothing to point at the omission.
	to.bFadeout = from.bFadeout;
	to.bUserScale = from.bUserScale;
	to.bAlignOnBottom = from.bAlignOnBottom;
	to.bAddOffset = from.bAddOffset;
	to.bAddVelocity = from.bAddVelocity;
	to.bNoHitSource = from.bNoHitSource;
	to.bActorInstance = from.bActorInstance;
	to.bTextureWrapMirrorWidth = from.bTextureWrapMirrorWidth;
	to.bTextureWrapMirrorHeight = from.bTextureWrapMirrorHeight;
	to.bScaleLerp = from.bScaleLerp;
	to.bDrawOnBottom = from.bDrawOnBottom;
	to.bDepthBuffer = from.bDepthBuffer;
	to.bUseSourceOrientation = from.bUseSourceOrientation;
	to.bForwardPropSwoosh = from.bForwardPropSwoosh;
	to.bDestroyOnWaterSurface = from.bDestroyOnWaterSurface;
	to.bPropagateChildren = from.bPropagateChildren;
	to.bProjectile = from.bProjectile;
	to.bLensFlares = from.bLensFlares;
	to.bNoSpawnNear = from.bNoSpawnNear;
	to.bNoSpawnFar = from.bNoSpawnFar;
	to.bNoDirection = from.bNoDirection;
	to.bReflectChildParticles = from.bReflectChildParticles;
	to.bBlood = from.bBlood;
	to.bNoWallSpawn = from.bNoWallSpawn;
	to.bNoGroundSpawn = from.bNoGroundSpawn;
	to.bSyncSourcePosition = from.bSyncSourcePosition;
	to.bScreenAlignSwoosh = from.bScreenAlignSwoosh;
	to.bSpawnLight = from.bSpawnLight;
	to.bNoForcedRestart = from.bNoForcedRestart;
	to.bNetSpawned = from.bNetSpawned;
	to.bNetLatched = from.bNetLatched;
	to.bNetLatencyComp = from.bNetLatencyComp;
	to.bPermanent = from.bPermanent;
	to.bNoTriggerEvents = from.bNoTriggerEvents;
	to.bAdditive = from.bAdditive;
	to.bCullInNonVisibleGroup = from.bCullInNonVisibleGroup;
	to.bPropagateWeaponCharge = from.bPropagateWeaponCharge;
	to.bRedirectTargetAim = from.bRedirectTargetAim;
	to.bOffsetToCamera = from.bOffsetToCamera;
	to.bGravityWave = from.bGravityWave;
	to.bScaleToOwner = from.bScaleToOwner;
	to.bCollideWater = from.bCollideWater;
	to.bDestroyOnWater = from.bDestroyOnWater;
	to.bMakeBloodSplats = from.bMakeBloodSplats;
	to.bSetCamera = from.bSetCamera;
	to.bSineMoveModelOnly = from.bSineMoveModelOnly;
}

// Where an entry starts, how it turns, grows and moves, and what it does on a hit.
void CopyParticleMotion(particleFx_s& to, const particleFx_s& from) {
	// These three reactions, acceleration below, and bProjectile and maxAngleChangePerFrame in the
	// other two helpers are what DeriveTickSteps reads, so it has to run after all three helpers.
	to.onCollideActor = from.onCollideActor;
	to.onCollideWall = from.onCollideWall;
	to.onCollideFloor = from.onCollideFloor;
	to.animtype = from.animtype;
	to.visibilityType = from.visibilityType;
	to.sprite = from.sprite;
	to.laser = from.laser;
	to.translation = from.translation;
	to.translationRandom = from.translationRandom;
	to.rotation = from.rotation;
	to.rotationRandom = from.rotationRandom;
	to.rotationInc = from.rotationInc;
	to.rotationIncRandom = from.rotationIncRandom;
	to.scale = from.scale;
	to.scaleRandom = from.scaleRandom;
	to.scaleInc = from.scaleInc;
	to.scaleIncRandom = from.scaleIncRandom;
	to.shadowScale = from.shadowScale;
	to.nearScale = from.nearScale;
	to.farScale = from.farScale;
	to.extraScale = from.extraScale;
	to.direction = from.direction;
	to.directionRandom = from.directionRandom;
	to.amplitude = from.amplitude;
	to.amplitudeRandom = from.amplitudeRandom;
	to.frequency = from.frequency;
	to.frequencyRandom = from.frequencyRandom;
	to.phase = from.phase;
	to.phaseRandom = from.phaseRandom;
	to.sineWaveFadeIn = from.sineWaveFadeIn;
	to.gravity = from.gravity;
	to.gravityRandom = from.gravityRandom;
	to.velocity = from.velocity;
	to.velocityRandom = from.velocityRandom;
	to.bounceEnergy = from.bounceEnergy;
	to.bounceEnergyRandom = from.bounceEnergyRandom;
	to.maxBounces = from.maxBounces;
	to.maxBouncesRandom = from.maxBouncesRandom;
	to.groundFriction = from.groundFriction;
	to.airFriction = from.airFriction;
	to.waterFriction = from.waterFriction;
	to.acceleration = from.acceleration;
	to.minmaxVelocity = from.minmaxVelocity;
	to.minReflectLifeTime = from.minReflectLifeTime;
}

// How an entry looks, lights and sounds, and its timing.
void CopyParticleLook(particleFx_s& to, const particleFx_s& from) {
	to.whiteColor1 = from.whiteColor1;
	to.whiteColor2 = from.whiteColor2;
	to.blackColor1 = from.blackColor1;
	to.blackColor2 = from.blackColor2;
	to.hueRandom = from.hueRandom;
	to.saturationRandom = from.saturationRandom;
	to.brightnessRandom = from.brightnessRandom;
	to.frames = from.frames;
	to.framesRandom = from.framesRandom;
	to.probability = from.probability;
	to.visibility = from.visibility;
	to.instances = from.instances;
	to.instancesRandom = from.instancesRandom;
	to.fadeInTime = from.fadeInTime;
	to.fadeOutTime = from.fadeOutTime;
	to.animSpeed = from.animSpeed;
	to.inBetweens = from.inBetweens;
	to.maxDelay = from.maxDelay;
	to.alignment = from.alignment;
	to.alert = from.alert;
	to.activeDelay = from.activeDelay;
	to.softness = from.softness;
	to.maxAngleChangePerFrame = from.maxAngleChangePerFrame;
	to.delayBeforeAiming = from.delayBeforeAiming;
	to.light_color = from.light_color;
	to.light_falloff = from.light_falloff;
	to.light_intensity = from.light_intensity;
	to.light_scale = from.light_scale;
	to.light_minTime = from.light_minTime;
	to.spawnSound = from.spawnSound;
	to.model = from.model;
	to.liveCount = from.liveCount;
	// The position is the source's as well, replacing the one Begin gave the target.
	to.index = from.index;
}

}

// Takes over the other entry's switches, motion and look, while names, weapon and pickup ids,
// stickDepth and the impact slots remain the target's. None of the three helpers assigns a field
// saved here. A field that should stay with the target must be added to both the saving and the
// restoring half.
void particleFx_s::CopyFrom(const particleFx_s& other) {
	if (this == &other) {
		return;
	}
	// Saved and put back: these stay the target's own.
	const zoxMorvaneLensFlare* keptLensflare = lensflare;
	zoxStr keptTrail1 = trail_1;
	zoxStr keptTrail2 = trail_2;
	const int32_t keptPickupType = pickupType;
	const int32_t keptPrimary = primaryWeaponID;
	const int32_t keptSecondary = secondaryWeaponID;
	const float keptStickDepth = stickDepth;
	prtImpactInfo_s keptImpact[PRT_IMPACT_TYPES];
	for (int32_t i = 0; i < PRT_IMPACT_TYPES; ++i) {
		keptImpact[i] = onImpact[i];
	}

	CopyParticleFlags(*this, other);
	CopyParticleMotion(*this, other);
	CopyParticleLook(*this, other);

	lensflare = keptLensflare;
	trail_1 = keptTrail1;
	trail_2 = keptTrail2;
	pickupType = keptPickupType;
	primaryWeaponID = keptPrimary;
	secondaryWeaponID = keptSecondary;
	stickDepth = keptStickDepth;
	for (int32_t i = 0; i < PRT_IMPACT_TYPES; ++i) {
		onImpact[i] = keptImpact[i];
	}
	// The target now mixes its own impact slots with the source's motion and switches, so neither
	// entry's earlier tickSteps need fit it. The mask is worked out again, and only after the
	// slots are back.
	DeriveTickSteps();
}

// Condenses settings spread over the entry into one bit mask. It must run again whenever one of
// the fields it reads changes. An entry with acceleration 2 and onCollideWall 1, and nothing else
// set, gets PRT_TICK_ACCELERATE and PRT_TICK_COLLIDES.
void particleFx_s::DeriveTickSteps() {
	uint16_t steps = 0;
	if (onImpact[PRT_IMPACT_ACTIVE].Reacts()) {
		steps |= PRT_TICK_ACTIVE_EVENT;
	}
	if (onImpact[PRT_IMPACT_ACTIVE_UNDERWATER].Reacts()) {
		steps |= PRT_TICK_ACTIVE_EVENT_UNDERWATER;
	}
	// Both halves are needed: a projectile with a turn limit of 0 does not home, nor does a
	// particle with a limit that is no projectile.
	if (bProjectile && maxAngleChangePerFrame != 0.0f) {
		steps |= PRT_TICK_HOMING;
	}
	if (acceleration != 0.0f) {
		steps |= PRT_TICK_ACCELERATE;
	}
	// One non-zero reaction is enough, and a negative value counts too.
	if (onCollideWall != 0 || onCollideFloor != 0 || onCollideActor != 0) {
		steps |= PRT_TICK_COLLIDES;
	}
	// The mask is built in a local and stored whole, so bits from an earlier derivation cannot
	// linger.
	tickSteps = steps;
}

// Sets only the starting values listed here and leaves every other field as it was. When a file
// gives the same mode block twice for one entry, the second adds to what the first read, apart
// from these fields.
void particleFx_s::Begin(uint8_t position) {
	index = position;
	extraScale = 1.0f;
	pickupType = -1;
	for (prtImpactInfo_s& slot : onImpact) {
		// The event table is indexed from 0, where weapon damage sits, so a slot without an event
		// needs an id outside the table, not 0.
		slot.eventID = -1;
	}
}

// Makes the local and network arrays as a pair of equal length, so one count bounds both. With n 0
// both are null and loops up to count do not touch them. The earlier arrays are released, so an
// entry pointer handed to a listener is no longer valid after this call.
void prtFile_s::Allocate(uint32_t n) {
	particle.reset(n > 0 ? new particleFx_s[n] : nullptr);
	netParticle.reset(n > 0 ? new particleFx_s[n] : nullptr);
	count = n;
}

prtFile_s& prtFile_s::operator=(const prtFile_s& other) {
	// Without this test Allocate would release the very entries about to be copied.
	if (this == &other) {
		return *this;
	}
	// Also sets count, which bounds the loop below. The copy gets arrays of its own and shares no
	// entries with the other file.
	Allocate(other.count);
	for (uint32_t i = 0; i < count; ++i) {
		// Whole entries are assigned here, not passed through CopyFrom, which would leave out the
		// names, ids and impact slots.
		particle[i] = other.particle[i];
		netParticle[i] = other.netParticle[i];
	}
	typeID = other.typeID;
	bLoaded = other.bLoaded;
	name = other.name;
	return *this;
}

// The key tables ---------------------------------------------------------------------

namespace {

// Ties a key's text to the member it fills. The member's type decides which table a key belongs
// to, and with that how ReadKeyLine reads its value.
template <typename T>
struct key_s {
	const char* name;
	T particleFx_s::*field;
};

// The key's text is the member's own name, so renaming a member also renames the key that particle
// files must use.
#define ZOX_KEY(field) {#field, &particleFx_s::field}

// Holds the same switches as CopyParticleFlags; a new one needs a line in both.
const key_s<bool> flagKeys[] = {
	ZOX_KEY(bFadeout), ZOX_KEY(bUserScale), ZOX_KEY(bAlignOnBottom), ZOX_KEY(bAddOffset), ZOX_KEY(bAddVelocity),
	ZOX_KEY(bNoHitSource), ZOX_KEY(bActorInstance), ZOX_KEY(bTextureWrapMirrorWidth),
	ZOX_KEY(bTextureWrapMirrorHeight), ZOX_KEY(bScaleLerp), ZOX_KEY(bDrawOnBottom), ZOX_KEY(bDepthBuffer),
	ZOX_KEY(bUseSourceOrientation), ZOX_KEY(bForwardPropSwoosh), ZOX_KEY(bDestroyOnWaterSurface),
	ZOX_KEY(bPropagateChildren), ZOX_KEY(bProjectile), ZOX_KEY(bLensFlares), ZOX_KEY(bNoSpawnNear),
	ZOX_KEY(bNoSpawnFar), ZOX_KEY(bNoDirection), ZOX_KEY(bReflectChildParticles), ZOX_KEY(bBlood),
	ZOX_KEY(bNoWallSpawn), ZOX_KEY(bNoGroundSpawn), ZOX_KEY(bSyncSourcePosition), ZOX_KEY(bScreenAlignSwoosh),
	ZOX_KEY(bSpawnLight), ZOX_KEY(bNoForcedRestart), ZOX_KEY(bNetSpawned), ZOX_KEY(bNetLatched),
	ZOX_KEY(bNetLatencyComp), ZOX_KEY(bPermanent), ZOX_KEY(bNoTriggerEvents), ZOX_KEY(bAdditive),
	ZOX_KEY(bCullInNonVisibleGroup), ZOX_KEY(bPropagateWeaponCharge), ZOX_KEY(bRedirectTargetAim),
	ZOX_KEY(bOffsetToCamera), ZOX_KEY(bGravityWave), ZOX_KEY(bScaleToOwner), ZOX_KEY(bCollideWater),
	ZOX_KEY(bDestroyOnWater), ZOX_KEY(bMakeBloodSplats), ZOX_KEY(bSetCamera), ZOX_KEY(bSineMoveModelOnly),
};

// index, liveCount and tickSteps have no key in any table: a file cannot set them.
const key_s<int32_t> intKeys[] = {
	ZOX_KEY(onCollideActor), ZOX_KEY(onCollideWall), ZOX_KEY(onCollideFloor), ZOX_KEY(animtype),
	ZOX_KEY(visibilityType), ZOX_KEY(maxBounces), ZOX_KEY(maxBouncesRandom), ZOX_KEY(frames),
	ZOX_KEY(framesRandom), ZOX_KEY(instances), ZOX_KEY(instancesRandom), ZOX_KEY(activeDelay),
	ZOX_KEY(spawnSound), ZOX_KEY(pickupType), ZOX_KEY(primaryWeaponID), ZOX_KEY(secondaryWeaponID),
};

const key_s<int8_t> signedByteKeys[] = {
	ZOX_KEY(sineWaveFadeIn), ZOX_KEY(probability), ZOX_KEY(fadeInTime), ZOX_KEY(fadeOutTime), ZOX_KEY(animSpeed),
	ZOX_KEY(maxDelay), ZOX_KEY(alignment),
};

const key_s<uint8_t> byteKeys[] = {
	ZOX_KEY(visibility), ZOX_KEY(inBetweens), ZOX_KEY(alert),
};

const key_s<float> floatKeys[] = {
	ZOX_KEY(shadowScale), ZOX_KEY(nearScale), ZOX_KEY(farScale), ZOX_KEY(extraScale), ZOX_KEY(gravity),
	ZOX_KEY(gravityRandom), ZOX_KEY(velocity), ZOX_KEY(velocityRandom), ZOX_KEY(bounceEnergy),
	ZOX_KEY(bounceEnergyRandom), ZOX_KEY(groundFriction), ZOX_KEY(airFriction), ZOX_KEY(waterFriction),
	ZOX_KEY(acceleration), ZOX_KEY(minmaxVelocity), ZOX_KEY(minReflectLifeTime), ZOX_KEY(hueRandom),
	ZOX_KEY(saturationRandom), ZOX_KEY(brightnessRandom), ZOX_KEY(softness), ZOX_KEY(maxAngleChangePerFrame),
	ZOX_KEY(delayBeforeAiming), ZOX_KEY(light_falloff), ZOX_KEY(light_intensity), ZOX_KEY(light_scale),
	ZOX_KEY(light_minTime), ZOX_KEY(stickDepth),
};

const key_s<zoxVec3> vectorKeys[] = {
	ZOX_KEY(translation), ZOX_KEY(translationRandom), ZOX_KEY(rotation), ZOX_KEY(rotationRandom),
	ZOX_KEY(rotationInc), ZOX_KEY(rotationIncRandom), ZOX_KEY(scale), ZOX_KEY(scaleRandom), ZOX_KEY(scaleInc),
	ZOX_KEY(scaleIncRandom), ZOX_KEY(direction), ZOX_KEY(directionRandom), ZOX_KEY(whiteColor1),
	ZOX_KEY(whiteColor2), ZOX_KEY(blackColor1), ZOX_KEY(blackColor2), ZOX_KEY(light_color),
};

const key_s<zoxVec2> vector2Keys[] = {
	ZOX_KEY(amplitude), ZOX_KEY(amplitudeRandom), ZOX_KEY(frequency), ZOX_KEY(frequencyRandom), ZOX_KEY(phase),
	ZOX_KEY(phaseRandom),
};

const key_s<zoxStr> trailKeys[] = {
	ZOX_KEY(trail_1), ZOX_KEY(trail_2),
};

#undef ZOX_KEY

struct nameKey_s {
	const char* name;
	prtFileListener::nameKind_e kind;
};
// The values of these keys are not stored by the reader. They go to the listener along with the
// entry they were named in.
const nameKey_s nameKeys[] = {
	{"sprite", prtFileListener::NAME_SPRITE},
	{"laser", prtFileListener::NAME_LASER},
	{"model", prtFileListener::NAME_MODEL},
	{"lensflare", prtFileListener::NAME_LENSFLARE},
};

// Compares whole names, case included, one after another. The null result is what lets ReadKeyLine
// move on to the next table.
template <typename T, size_t N>
const key_s<T>* FindKey(const key_s<T> (&keys)[N], const char* name) {
	for (const key_s<T>& key : keys) {
		if (std::strcmp(key.name, name) == 0) {
			return &key;
		}
	}
	return nullptr;
}

// Reads the next token; false at the end of the text.
template <typename... Args>
void Fatal(zoxLexer& lexer, const char* format, Args... args) {
	// Without a parser nothing is reported. Every caller returns by itself right after this call,
	// so leaving does not depend on the report.
	if (lexer.parser != nullptr) {
		lexer.parser->Error(format, args...);
	}
}

void Warn(prtFileListener& listener, const zoxLexer& lexer, const char* format, const char* token) {
	// The text lives only until this function returns, so a listener that wants to keep it must
	// copy it. The format must take exactly one string.
	const zoxStr text = zoxStr::Format(format, token);
	listener.Warning(lexer.line, text.c_str());
}

// One key line whose key is the current token; false at the end of the text.
void ReadKeyLine(zoxLexer& lexer, particleFx_s& entry, prtFileListener& listener) {
	// This is the lexer's own token text, not a copy, so every lookup by key happens before a
	// branch reads further.
	const char* key = lexer.token;
	// Handled ahead of the tables because its value is a braced block with no equals sign.
	if (std::strcmp(key, "onImpact") == 0) {
		ParseParticleImpactInfo(entry.onImpact, lexer, listener);
		return;
	}
	if (const key_s<bool>* flag = FindKey(flagKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		// Any number other than 0 switches the flag on, negative ones included.
		entry.*(flag->field) = lexer.GetNumber() != 0;
	} else if (const key_s<int32_t>* number = FindKey(intKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		entry.*(number->field) = lexer.GetNumber();
	} else if (const key_s<int8_t>* small = FindKey(signedByteKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		// The cast keeps the low eight bits, so these keys hold -128 to 127: a 200 in the text is
		// stored as -56.
		entry.*(small->field) = static_cast<int8_t>(lexer.GetNumber());
	} else if (const key_s<uint8_t>* byte = FindKey(byteKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		// These keys hold 0 to 255; a 256 in the text is stored as 0.
		entry.*(byte->field) = static_cast<uint8_t>(lexer.GetNumber());
	} else if (const key_s<float>* real = FindKey(floatKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		entry.*(real->field) = lexer.GetFloat();
	} else if (const key_s<zoxVec3>* vector = FindKey(vectorKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		entry.*(vector->field) = lexer.GetVector3();
	} else if (const key_s<zoxVec2>* pair = FindKey(vector2Keys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		entry.*(pair->field) = lexer.GetVector2();
	} else if (const key_s<zoxStr>* trail = FindKey(trailKeys, key)) {
		lexer.ExpectNextToken(TK_EQUAL);
		// Taken before GetString moves the lexer on, so the name is reported with the line of its
		// assignment.
		const int32_t line = lexer.line;
		entry.*(trail->field) = zoxStr(lexer.GetString());
		// Trail names are both kept in the entry and reported, unlike the names in nameKeys.
		listener.Named(prtFileListener::NAME_TRAIL, (entry.*(trail->field)).c_str(), line, &entry);
	} else {
		for (const nameKey_s& named : nameKeys) {
			if (std::strcmp(named.name, key) == 0) {
				lexer.ExpectNextToken(TK_EQUAL);
				const int32_t line = lexer.line;
				const zoxStr value(lexer.GetString());
				listener.Named(named.kind, value.c_str(), line, &entry);
				return;
			}
		}
		// An unknown key does not stop the load. Only the key itself has been read, so the rest of
		// its line comes back through ReadKeyLines token by token.
		Warn(listener, lexer, "zoxParticleManager::Load: Unknown token: %s\n", key);
	}
}

// Key lines up to the closing brace (the opening one already read).
void ReadKeyLines(zoxLexer& lexer, particleFx_s& entry, prtFileListener& listener) {
	// Each ReadKeyLine must stop on the last token of its value, since the Advance here steps to
	// the next key. The closing brace is consumed, and the end of the text ends the loop as well.
	while (lexer.Advance() && lexer.tokenType != TK_RBRACE) {
		ReadKeyLine(lexer, entry, listener);
	}
}

// One entry i; false when an unknown mode name ends the load.
bool ReadEntry(zoxLexer& lexer, prtFile_s& file, uint32_t i, prtFileListener& listener) {
	lexer.ExpectNextToken(TK_LBRACE);
	if (!lexer.Advance()) {
		return true;
	}
	// The first token inside the brace tells the two layouts apart: a bracket opens a mode block,
	// anything else means one plain list of keys meant for both modes.
	if (lexer.tokenType != TK_LBRACKET) {
		particleFx_s& entry = file.particle[i];
		// The position is kept in a byte, so PRT_MAX_ENTRIES must not exceed 256 unless index is
		// widened.
		entry.Begin(static_cast<uint8_t>(i));
		// In an empty entry the closing brace has just been read; going on to ReadKeyLines would
		// swallow the next entry. Otherwise this token is already the first key and must be
		// handled before the loop advances past it.
		if (lexer.tokenType != TK_RBRACE) {
			ReadKeyLine(lexer, entry, listener);
			ReadKeyLines(lexer, entry, listener);
		}
		// Copied after the last key, so the network entry also receives what the listener wrote
		// into the local one. Named was called with the local entry only.
		file.netParticle[i] = entry;
		return true;
	}
	while (lexer.tokenType == TK_LBRACKET) {
		lexer.GetIdentifier();
		particleFx_s* entry = nullptr;
		if (lexer.Matches("local")) {
			entry = &file.particle[i];
		} else if (lexer.Matches("network")) {
			entry = &file.netParticle[i];
		} else {
			Warn(listener, lexer, "zoxParticleManager::Load: Unknown game mode identifier: %s\n", lexer.token);
			return false;
		}
		lexer.ExpectNextToken(TK_RBRACKET);
		lexer.ExpectNextToken(TK_LBRACE);
		// Only the named mode's entry is begun and filled. Nothing is carried over to the other
		// mode, so a file that wants both must write both blocks.
		entry->Begin(static_cast<uint8_t>(i));
		ReadKeyLines(lexer, *entry, listener);
		// Steps to the next mode's bracket or to the entry's own closing brace. That brace ends
		// the loop already consumed, leaving the lexer ready for the next entry.
		if (!lexer.Advance()) {
			return true;
		}
	}
	return true;
}

// One effect block after "fx"; false when the load ends early.
bool ReadEffect(zoxLexer& lexer, prtFile_s& file, prtFileListener& listener) {
	// Reads a block of the form fx [ 2 ] = { typeID = 7 { ... } { ... } }. Here 2 sizes both
	// arrays, 7 is claimed with the listener, and exactly two entries are read before the closing
	// brace is expected.
	lexer.ExpectNextToken(TK_LBRACKET);
	const int32_t count = lexer.GetNumber();
	if (count > PRT_MAX_ENTRIES) {
		// Refused before anything is made for it: the count comes from the file.
		Fatal(lexer, "zoxParticleManager::Load: fx [ %d ] holds more than the %d entries a block may have\n", count,
			PRT_MAX_ENTRIES);
		return false;
	}
	// A second block replaces the first.
	file.Allocate(count > 0 ? static_cast<uint32_t>(count) : 0u);
	lexer.ExpectNextToken(TK_RBRACKET);
	lexer.ExpectNextToken(TK_EQUAL);
	lexer.ExpectNextToken(TK_LBRACE);
	lexer.GetIdentifier();
	if (!lexer.Matches("typeID")) {
		Warn(listener, lexer, "zoxParticleManager::Load: Expected token \"typeID\" but found %s\n", lexer.token);
		listener.Warning(lexer.line, "No type identifier will be given to this particle\n");
		// The wrongly named assignment is still read to its end, so that the entries after it are
		// found where they are expected. file.typeID is left as it was.
		lexer.ExpectNextToken(TK_EQUAL);
		lexer.GetNumber();
	} else {
		lexer.ExpectNextToken(TK_EQUAL);
		const int32_t line = lexer.line;
		file.typeID = lexer.GetNumber();
		if (file.typeID > PRT_MAX_TYPE_ID) {
			Fatal(lexer, "zoxParticleManager::Load: typeID %d is outside 0-%d\n", file.typeID, PRT_MAX_TYPE_ID);
			// The refused id is taken back, so the file is not left carrying a number beyond the
			// limit.
			file.typeID = -1;
			return false;
		}
		// A negative id is accepted but not claimed.
		if (file.typeID >= 0) {
			listener.ClaimTypeID(file.typeID, line);
		}
	}
	for (uint32_t i = 0; i < file.count; ++i) {
		if (!ReadEntry(lexer, file, i, listener)) {
			return false;
		}
	}
	lexer.ExpectNextToken(TK_RBRACE);
	return true;
}

}

// The reader -------------------------------------------------------------------------

void ParseParticleImpactInfo(prtImpactInfo_s* slots, zoxLexer& lexer, prtFileListener& listener) {
	// Only slot 0 is reset here. The -1 event ids of the others come from Begin, so an array that
	// has not been through it must be prepared by the caller.
	slots[0].eventID = -1;
	slots[0].soundSfx = -1;
	lexer.ExpectNextToken(TK_LBRACE);
	// Lines before any numbered block go to slot 0. Given { eventID = 2 [3] { soundSfx = 5 }
	// eventID = 4 }, slot 0 gets event 2, and slot 3 gets sound 5 and then event 4.
	prtImpactInfo_s* slot = &slots[0];
	bool inSlotBlock = false;
	while (lexer.Advance()) {
		if (lexer.tokenType == TK_RBRACE) {
			// One flag is enough to tell the two kinds of closing brace apart, because slot blocks
			// do not nest.
			if (!inSlotBlock) {
				return;
			}
			// The slot stays current for the outer block's later lines.
			inSlotBlock = false;
		} else if (lexer.tokenType == TK_LBRACKET) {
			const int32_t n = lexer.GetNumber();
			// Must come before slots is indexed, as n is read from the file. The range in the
			// message is written out, so it has to be changed along with PRT_IMPACT_TYPES.
			if (n < 0 || n >= PRT_IMPACT_TYPES) {
				Fatal(lexer, "zoxParticleManager::ParseImpactInfo: Impact slot %d is outside 0-13\n", n);
				return;
			}
			lexer.ExpectNextToken(TK_RBRACKET);
			lexer.ExpectNextToken(TK_LBRACE);
			slot = &slots[n];
			inSlotBlock = true;
		} else if (lexer.Matches("particle")) {
			lexer.ExpectNextToken(TK_EQUAL);
			const int32_t line = lexer.line;
			slot->particle = zoxStr(lexer.GetString());
			// No entry goes with this name, because only the slots are known here; a listener must
			// accept null for NAME_PARTICLE.
			listener.Named(prtFileListener::NAME_PARTICLE, slot->particle.c_str(), line, nullptr);
		} else if (lexer.Matches("soundSfx")) {
			lexer.ExpectNextToken(TK_EQUAL);
			slot->soundSfx = lexer.GetNumber();
		} else if (lexer.Matches("eventID")) {
			lexer.ExpectNextToken(TK_EQUAL);
			slot->eventID = lexer.GetNumber();
		} else if (lexer.Matches("params")) {
			lexer.ExpectNextToken(TK_EQUAL);
			lexer.ExpectNextToken(TK_LBRACE);
			// Reads as many numbers as params holds, so a file must write out the whole list,
			// trailing zeros included.
			for (float& value : slot->params) {
				value = lexer.GetFloat();
			}
			lexer.ExpectNextToken(TK_RBRACE);
		} else {
			// Stricter than ReadKeyLine: an unknown word inside an impact block is an error, not a
			// warning.
			Fatal(lexer, "zoxParticleManager::ParseImpactInfo: Unknown token: %s\n", lexer.token);
			return;
		}
	}
}

bool ParseParticleFile(zoxLexer& lexer, prtFile_s& file, prtFileListener& listener) {
	// Cleared first and set only at the very end, so a load that stops early leaves the file
	// marked as not loaded, even though some entries may already be filled.
	file.bLoaded = false;
	while (lexer.Advance()) {
		// Tokens outside an fx block are skipped without a word. A text with no such block still
		// succeeds and keeps the entries the file already had.
		if (lexer.tokenType == TK_IDENTIFIER && lexer.Matches("fx")) {
			if (!ReadEffect(lexer, file, listener)) {
				return false;
			}
		}
	}
	// Done once everything is read, because keys may come in any order and several fields decide
	// one bit. Both modes need it, since their entries may have been filled from separate blocks.
	for (uint32_t i = 0; i < file.count; ++i) {
		file.particle[i].DeriveTickSteps();
		file.netParticle[i].DeriveTickSteps();
	}
	file.bLoaded = true;
	return true;
}
