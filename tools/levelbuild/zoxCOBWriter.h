#pragma once
/*
  The componented model file's writer (".cob", version 2): records in, bytes
  out. The records hold what the file holds, in the data files' axes (y up),
  times in seconds, angles in degrees and damage per second. A rotation's
  pivot is the point the component turns about, written as the file keeps it
  (the reader holds it sign-inverted). Counts are written as the records
  have them unless forced, and the writer checks nothing the reader checks,
  so tests can make damaged files from it too.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace levelbuild {

struct cobTrack {
	// 0 translate, 1 rotate, 2 morph, 3 property; others have only the header.
	uint16_t type = 0;
	float start = 0.0f;
	float duration = 0.0f;
	mxvVec3 offset;
	uint16_t translateFlag = 0;
	mxvVec3 axis{0.0f, 1.0f, 0.0f};
	mxvVec3 pivot;
	float degrees = 0.0f;
	uint16_t localAxis = 0;
	// 0 state, 1 sound (the name follows), others a value.
	uint16_t property = 0;
	uint16_t value = 0;
	std::string sound;
};

struct cobSide {
	// Normal x, y, z and distance.
	float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
	uint16_t flag = 0;
	float damage = 0.0f;
};

struct cobZone {
	// 0 sphere, 1 box, 2 hull; only 1 and 2 write sides.
	uint16_t type = 0;
	uint16_t flag = 0;
	float damage = 0.0f;
	mxvVec3 centre;
	mxvVec3 halfSize{1.0f, 1.0f, 1.0f};
	std::vector<cobSide> sides;
	// Written instead of the number of sides.
	std::optional<int16_t> sideCount;
};

struct cobComponent {
	int16_t model = -1;
	std::vector<cobTrack> tracks;
	std::vector<cobZone> zones;
	std::vector<cobComponent> children;
};

struct cobModel {
	std::vector<std::string> models;
	cobComponent root;
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 2;
	// Written instead of the number of names.
	std::optional<int16_t> modelCount;
};

std::vector<uint8_t> WriteCOB(const cobModel& model);

}
