#pragma once
/*
  zoxMorvaneExternalForce: a zone of one level group (the box bounds, or a
  plane hull) that acts on the bike whose move touches it: a push along
  forward (type 0), a scalar the bike turns into damage or shield (type 1),
  or a shake of local client 0's view (type 2). The strength runs linearly
  from innerStrength at origin to outerStrength at the range and beyond.

  Read turns a GF file's bytes into forces (pure: bytes in, records or a
  warning out); the level links them into its groups' externalForceList,
  each at the head. A group out of range, a type other than 0-2, a strength
  beyond MAX_STRENGTH and a placement, size or plane against the rules of
  zoxMorvaneFieldCheck refuse the file, naming the force and the field.

  Threads: game thread.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "geometry/zoxBound.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;

enum gfReadResult_e {
	GF_OK,
	GF_INCOMPATIBLE,  // another magic or version
	GF_DAMAGED,       // cut short, a group out of range, an unknown type, a value out of range
};

class zoxMorvaneExternalForce {
public:
	static constexpr uint32_t VERSION = 2;
	enum forceType_e : uint32_t {
		FORCE_PUSH = 0,
		FORCE_SCALAR = 1,
		FORCE_VIEWSHAKE = 2,
	};
	static constexpr float PUSH_SCALE = 1.05f;
	// The largest strength (and extra value) a file may give: far above
	// any level's, far below what overflows the bike's motion.
	static constexpr float MAX_STRENGTH = 100000.0f;
	static constexpr float SHAKE_TICKS = 120.0f;

	zoxMorvaneExternalForce() : listLink(this) {}
	zoxMorvaneExternalForce(const zoxMorvaneExternalForce&) = delete;
	zoxMorvaneExternalForce& operator=(const zoxMorvaneExternalForce&) = delete;

	// The bytes of a GF file into forces (replaced; empty unless GF_OK);
	// warning holds the line to print.
	static gfReadResult_e Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
		zoxStaticArray<zoxMorvaneExternalForce>& forces, zoxStr& warning);

	zoneCollisionResult_s ZoneCheck(const zoxVec3& start, const zoxVec3& end) const;
	// The strength at point, through the engine's fast square root.
	float StrengthAt(const zoxVec3& point) const;

	uint32_t disabled = 0;
	uint32_t group = 0;
	uint32_t type = 0;
	uint32_t zoneType = 0;
	zoxVec3 origin;
	// Not normalised: its length scales the push.
	zoxVec3 forward;
	zoxVec3 up;
	zoxBound bounds;
	zoxMorvaneTriggerZoneArray zone;
	zoxLinklist<zoxMorvaneExternalForce> listLink;
	float innerStrength = 0.0f;
	float outerStrength = 0.0f;
	float extra1 = 0.0f;
	float extra2 = 0.0f;
	// 1 / range.
	float falloff = 0.0f;
	zoxVec3 zoneCentre;
	zoxVec3 zoneHalfSize;
	uint32_t index = 0;
};

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneExternalForce& force);
// False when the chunk is missing or short; otherwise the record goes to the
// head of its group's list in the loaded level (zoxMorvaneGame::GetLevel).
bool operator>>=(zoxMorvaneExternalForce& force, zoxArchive& archive);
