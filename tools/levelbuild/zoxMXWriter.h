#pragma once
/*
  The model file's writer (".mx" / ".mxa", version 2): records in, bytes out.
  The records hold what the file holds, in the data files' axes (y up), with
  colours as meant (the writer stores BGRA) and times in seconds. Counts are
  written as the file wants them; the writer checks nothing the reader
  checks, so tests can make damaged files from it too.

  Animation block: vertex frames when frames is not empty (or frameTag is
  forced), else texture-animation sequences; each list's texture animations
  are written only with sequences. Frame records: per frame, one record
  list per section of every group and list in file order; record k of a
  section rewrites vertex base + 8 + k of its group, base counting the
  records of the group's earlier sections.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

struct mxSection {
	int16_t texture = 0;
	std::vector<mxvTriangle> triangles;
};

struct mxList {
	int16_t renderFlags = 0;
	std::vector<mxvVertex> vertices;
	std::vector<mxSection> sections;
	std::vector<mxvPolyAnim> animations;
};

struct mxGroup {
	std::vector<mxList> lists;
};

struct mxFrameRecord {
	mxvVec3 position;
	mxvColor color;
	float u = 0.0f, v = 0.0f;
	// Bit 0 blend the position, bit 1 the colour, bit 2 the texture coordinates.
	uint32_t flags = 7;
};

// One frame: a record list per section, over groups, lists and sections in order.
struct mxFrame {
	std::vector<std::vector<mxFrameRecord>> sections;
};

struct mxFirePoint {
	// Written only into files with frames.
	uint16_t tag = 0;
	uint16_t id = 0;
	mxvVec3 position;
	mxvVec3 direction{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
};

struct mxSpotEffect {
	uint16_t type = 0;
	mxvVec3 position;
	mxvVec3 direction{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	// Seconds.
	float startDelay = 0.0f;
	float onTime = 1.0f;
	float offTime = 0.0f;
	uint16_t primaryWeapon = 0;
	uint16_t secondaryWeapon = 0;
	mxvColor color;
	std::string sound;
	float volume = 1.0f;
	float pitch = 1.0f;
};

struct mxModel {
	std::vector<std::string> textures;
	std::vector<mxGroup> groups;
	std::vector<mxFrame> frames;
	// Writes the frame tag (2) even without frames.
	bool frameTag = false;
	std::vector<std::vector<uint16_t>> sequences;
	bool effects = false;
	std::vector<mxFirePoint> firePoints;
	std::vector<mxSpotEffect> spotEffects;
};

std::vector<uint8_t> WriteMX(const mxModel& model);

// A flat square panel of side 'size' in the file's x, z plane at height y,
// corner (x, z): four vertices of one colour appended to the list and two
// triangles appended to its section (corners counted from the list's start).
void AddPanel(mxList& list, mxSection& section, float x, float z, float y, float size, mxvColor color);

}
