#pragma once
/*
  The level's scenery file's writer (".bgo", version 3): records in, bytes
  out, for all six kinds. Records hold what the file holds: positions and
  directions in the data files' axes (y up), the delay in seconds, mod
  indices as the file's u16 (0xFFFF none). A kind writes only its own part
  (static and sequences none; a kind outside 0..5 none either). The count
  is written as the records have it unless forced, and the writer checks
  nothing the reader checks, so tests can make damaged files from it too.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace levelbuild {

struct bgoRecord {
	// The COB file under the level's bgobjects/ folder.
	std::string cob;
	// 0 static, 1 door, 2 looping, 3 multi-step, 4 one-off, 5 sequences.
	uint16_t kind = 0;
	uint16_t group = 0;
	mxvVec3 origin;
	mxvVec3 forward{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	// Door 0 opened, 1 closed; 2 shot, 3 touched, 4 end (the others).
	uint16_t mods[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
	// Door.
	int32_t keyIndex = -1;
	// Door and multi-step: bit 0 bike touch, 1 bike shot, 2 other touch, 3 other shot.
	uint16_t activateFlags = 0;
	uint16_t locked = 0;
	uint16_t doorSound = 0xFFFF;
	// Looping and one-off: 0 running, 1 after the delay, 2 stopped.
	uint16_t startMode = 0;
	float delay = 0.0f;
	// One-off and multi-step.
	uint16_t explodeAtEnd = 0;
	// Multi-step.
	uint16_t numSteps = 1;
	float stepSpeed = 1.0f;
};

struct bgoFile {
	std::vector<bgoRecord> records;
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 3;
	// Written instead of the number of records.
	std::optional<int16_t> count;
};

std::vector<uint8_t> WriteBGO(const bgoFile& file);

}
