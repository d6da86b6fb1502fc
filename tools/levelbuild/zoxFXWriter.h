#pragma once
/*
  The level's spot-effect file writer (".fx", version 4): records in, bytes
  out. A record holds what the file holds: the data files' axes (y up),
  times in seconds, the sound as the authoring tool names it ("steam.wav"),
  a pitch of 0 for the sound's own; the level reader turns them into the
  engine's. The writer checks nothing, so tests can make odd files from it;
  Cut makes a file that ends inside a record.

  Threads: any.
*/
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

struct fxVec3 {
	float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct fxRecord {
	uint16_t type = 0;        // a SpotFX number; 8, 9 weapon flashes; 17 sound
	uint16_t group = 0;
	uint32_t color = 0xFFFFFF; // 0x00RRGGBB
	fxVec3 position;
	fxVec3 direction{0.0f, 0.0f, 1.0f};
	fxVec3 up{0.0f, 1.0f, 0.0f};
	float onTime = 1.0f;       // seconds
	float offTime = 0.0f;      // seconds
	uint16_t genType = 0;
	float startDelay = 0.0f;   // seconds
	int16_t primaryWeaponId = -1;
	int16_t secondaryWeaponId = -1;
	std::string soundName;
	float soundVolume = 1.0f;
	float soundPitch = 0.0f;
	uint16_t soundMode = 0;
};

struct fxFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 4;
	std::vector<fxRecord> records;
	// When set, the count written in place of the number of records.
	bool hasCount = false;
	uint32_t count = 0;
};

std::vector<uint8_t> WriteFX(const fxFile& file);

// The fixture levels' effects for two rooms side by side along x, placed
// where both fixtures have them (room 0 in x 0..256, room 1 in x 512..768,
// depth 0..256, 64 up): the pack's "alpha" and the harness's two rooms. One of
// each SpotFX block of defs/effects.txt (1 exhaust, 2 steam vent, 3 spark
// shower, 4 sound only), a primary and a secondary weapon flash (weapon id 1
// of each), and a "teleport.wav" sound that waits for an enable event.
fxFile FixtureSpotFX();
// The file's bytes up to keep bytes into record index (0 keeps its start only).
std::vector<uint8_t> CutFX(const fxFile& file, size_t record, size_t keep);

}
