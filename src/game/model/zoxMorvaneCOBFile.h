#pragma once
/*
  The componented model file (".cob", version 2) as a pure function over its
  bytes: zoxMorvaneCOBFile::Read turns one file into a cobFileContents_s (the
  model names and the component tree with its tracks, zones and sides), or
  answers an error naming the file and the field. zoxMorvaneComponentedObject
  builds its tree from the record; the fuzz target and the tests run the
  reader directly.

  What the reader fixes as the format says: positions, directions, pivots and
  planes in the engine's axes (the file's second and third coordinates
  exchanged; a plane keeps its distance), half sizes through
  ConvertHalfSizeToZox, times in ticks, angles in radians, damage per tick,
  pivots sign-inverted, morph tracks numbered per component, the end of the
  latest track and the mid-point (the start of the last state-1 track, else
  half the end).

  Damaged input: counts of 0 or below (the top bit set) are read as none,
  model and side counts too; a model index outside the model names reads as
  no model and a side whose distance is not a number as a side left out,
  each said in the record's warnings (the game draws and tests nothing of
  either); a file that ends early, a tree nested deeper than any model
  needs, and a time, offset, axis, pivot, angle, damage, centre, size or
  side against the rules of zoxMorvaneFieldCheck (a track starting at NaN
  seconds, a zone beyond the world), and a track starting or lasting less
  than 0 seconds, are refused naming the component and the field.

  Threads: the caller's.
*/
#include "framework/zoxStr.h"
#include "game/model/zoxMorvaneComponent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct cobFileZone_s {
	uint16_t type = 0;
	bool flag = false;
	// Per tick.
	float damage = 0.0f;
	// Empty for types other than sphere, box and hull.
	zoxBound bounds;
	std::vector<zoxMorvaneComponent::cobZoneSide_t> sides;
};

struct cobFileComponent_s {
	// -1: none.
	int16_t modelIndex = -1;
	// soundId is 0 here: the loader looks the names up.
	std::vector<zoxMorvaneComponent::cobAnimTrans_t> tracks;
	// Per track: the sound of a sound property, else empty.
	std::vector<zoxStr> soundNames;
	std::vector<cobFileZone_s> zones;
	std::vector<cobFileComponent_s> children;
};

struct cobFileContents_s {
	std::vector<zoxStr> modelNames;
	cobFileComponent_s root;
	// Ticks.
	float totalTime = 0.0f;
	float midTime = 0.0f;
	// Some component has a zone.
	bool hasZones = false;
	uint32_t componentCount = 0;
	// What was read as none, "<file>: component <n>: ...", one a value.
	std::vector<zoxStr> warnings;
};

enum cobResult_e {
	COB_OK = 0,
	// Another magic or version.
	COB_INCOMPATIBLE = 1,
	// Ours, but damaged; the error names the file and the field.
	COB_DAMAGED = 2,
};

namespace zoxMorvaneCOBFile {

constexpr uint32_t VERSION = 2;
constexpr float TICKS_PER_SECOND = 50.704227f;
constexpr float RADIANS_PER_DEGREE = 0.017453292f;
// Children of children: far deeper than any model, shallow enough for the
// recursive reader and updates.
constexpr uint32_t MAX_DEPTH = 64;

cobResult_e Read(const uint8_t* data, size_t size, const char* path, cobFileContents_s& out, zoxStr& error);

}
