#pragma once
/*
  zoxMorvaneTeleporter: a zone of one level group (the box bounds around
  origin, or a plane hull) that sends an object entering it to one of its
  linked teleporters, whose group, origin and facing the object takes. A
  teleporter without links never sends but still receives; so does a
  disabled one.

  Read turns a TEL file's bytes into teleporters (pure: bytes in, records or
  a warning out); the level links them into its groups' teleporterList,
  each at the head, so a list runs from the last-read teleporter back.
  Groups and links that name nothing of the level, and a placement, size or
  plane against the rules of zoxMorvaneFieldCheck, refuse the file.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "geometry/zoxBound.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;

enum telReadResult_e {
	TEL_OK,
	TEL_INCOMPATIBLE,  // another magic or version
	TEL_DAMAGED,       // cut short, a negative count, a group or link out of range
};

class zoxMorvaneTeleporter {
public:
	static constexpr uint32_t VERSION = 2;
	static constexpr int32_t ARRIVAL_SOUND = zoxMorvaneSoundRefs::SOUND_TELEPORT;

	zoxMorvaneTeleporter() : listLink(this) {}
	zoxMorvaneTeleporter(const zoxMorvaneTeleporter&) = delete;
	zoxMorvaneTeleporter& operator=(const zoxMorvaneTeleporter&) = delete;

	// The bytes of a TEL file into teleporters (replaced; empty unless
	// TEL_OK). warning holds the lines to print: the header's refusal, a
	// damaged record named with its field, and the teleporters without links.
	static telReadResult_e Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
		zoxStaticArray<zoxMorvaneTeleporter>& teleporters, zoxStr& warning);

	zoneCollisionResult_s TeleportZoneCheck(const zoxVec3& start, const zoxVec3& end) const;

	uint32_t disabled = 0;
	uint32_t group = 0;
	uint16_t reserved = 0;
	uint32_t zoneType = 0;
	zoxVec3 origin;
	zoxVec3 forward;
	zoxVec3 up;
	zoxBound bounds;
	zoxMorvaneTriggerZoneArray zone;
	zoxArray<uint32_t> links;
	uint32_t index = 0;
	zoxLinklist<zoxMorvaneTeleporter> listLink;
};

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTeleporter& teleporter);
// False when the chunk is missing or short; otherwise the record goes to the
// head of its group's list in the loaded level (zoxMorvaneGame::GetLevel).
bool operator>>=(zoxMorvaneTeleporter& teleporter, zoxArchive& archive);
