#pragma once
/*
  The level's real-time light file writer (".rtl", version 2): lights in,
  bytes out. A light holds what the file holds: the data files' axes (y up),
  the colour in 0 to 1, times in seconds. Each light writes its kind's part
  by its type (0 fixed, 1 pulsing, 2 flickering, 3 spot); a type of 4 or
  more writes no part. The writer checks nothing, so tests can make odd
  files from it.

  Threads: any; pure.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct rtlLight {
	uint16_t type = 0;
	uint16_t group = 0;
	mxvVec3 position;
	float radius = 256.0f;
	mxvVec3 color{1.0f, 1.0f, 1.0f};  // red, green, blue
	uint16_t startMode = 0;            // 0 on, 1 delayed, 2 off
	float delay = 0.0f;                // seconds
	// Fixed: fade in and out pulse types; pulsing: onPulse is the pulse type.
	uint16_t onPulse = 1;
	uint16_t offPulse = 1;
	// Fixed: fade in, fade out; pulsing: on, hold, off, pause; flickering:
	// least on time, least off time (seconds).
	float times[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	// Flickering.
	float offChance = 0.5f;
	float onChance = 0.5f;
	// Spot.
	mxvVec3 direction{0.0f, -1.0f, 0.0f};
	mxvVec3 axis{0.0f, 1.0f, 0.0f};
	float coneAngle = 45.0f;  // degrees
	float period = 0.0f;      // seconds; 0 does not turn
};

struct rtlFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 2;
	std::vector<rtlLight> lights;
	// When set, the count written in place of the number of lights.
	bool hasCount = false;
	uint16_t count = 0;
};

std::vector<uint8_t> WriteRTL(const rtlFile& file);

// The fixture levels' lights for two rooms side by side along x (room 0 in
// x 0..256, room 1 in x 512..768, 128 up): a fixed light in room 0 and a
// pulsing light and a turning spot in room 1, all on from the start.
rtlFile FixtureRTLights();

}
