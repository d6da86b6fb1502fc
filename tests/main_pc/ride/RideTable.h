#pragma once
// A ride as a demo the game's own writer makes, and the table of what the
// program's pictures must show: window regions, each with a colour test and
// a bound on the pixels passing it, and the places a picture is taken from.
// Shared by the ride and by the walk through the whole game.
#include "framework/zoxBufferStream.h"
#include "main_pc/ProgramRun.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxPlayerCmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace rideTable {

// A stretch of a ride: actions held and a turn asked for each tick.
struct phase_s {
	const char* what;
	int ticks;
	uint16_t buttons; // action bits held
	float yaw;        // turn asked for each tick
};

constexpr uint16_t Bit(zoxPlayerCmd::action_e action) {
	return static_cast<uint16_t>(1u << action);
}

// The demo of the phases, written as the game records one: each held
// action counts its ticks held as the game's command does; empty when the
// records do not fill the bytes exactly.
template <size_t count>
std::vector<uint8_t> DemoOfPhases(const char* level, uint64_t seed, const phase_s (&phases)[count]) {
	size_t ticks = 0;
	for (const phase_s& phase : phases) {
		ticks += static_cast<size_t>(phase.ticks);
	}
	std::vector<uint8_t> bytes(zoxMorvaneDemoFile::MAGIC_SIZE + 4 + std::strlen(level) + 1 + 1 +
		zoxMorvaneDemoFile::SEED_SIZE + ticks * zoxMorvaneDemoFile::RECORD_SIZE);
	zoxBufferStreamDirect stream(bytes.data(), bytes.size());
	zoxMorvaneDemoFile::WriteHeader(stream, level, 1);
	zoxMorvaneDemoFile::WriteSeed(stream, seed);
	zoxPlayerCmd command;
	uint32_t tick = 0;
	for (const phase_s& phase : phases) {
		for (int i = 0; i < phase.ticks; ++i) {
			command.m_buttons = phase.buttons;
			for (int action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
				const bool down = (phase.buttons >> action) & 1;
				command.m_heldTime[action] = down ? static_cast<uint16_t>(command.m_heldTime[action] + 1) : 0;
			}
			command.m_yaw = phase.yaw;
			command.m_tick = tick++;
			zoxMorvaneDemoFile::WriteRecord(stream, command);
		}
	}
	if (stream.ReadOffset() != bytes.size()) {
		bytes.clear();
	}
	return bytes;
}

// Where the bike is, and the game's tick then.
struct pose_s {
	double x = 0, y = 0, z = 0;
	unsigned group = 0;
	double yaw = 0, pitch = 0, roll = 0;
	long tick = 0;
};

// The expectation table -----------------------------------------------------

// A count of pixels in a window region passing a colour test, compared
// with a bound.
struct check_s {
	std::string shot;
	int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive
	std::string kind;                  // colour, hue, bright
	double a = 0, b = 0, c = 0, d = 0;  // the kind's numbers, in the order the table gives them
	bool atLeast = true;
	size_t bound = 0;
	std::string why;
	int line = 0;
};

// A picture taken where the bike is expected to rest, this long after it
// was first seen there.
struct shot_s {
	std::string name;
	pose_s pose;
	double yawTolerance = 0;
	double afterSeconds = 0;
};

struct table_s {
	std::vector<shot_s> shots;
	std::vector<check_s> checks;
	std::string error; // the first line that could not be read
};

inline table_s ReadTable(const std::string& text) {
	table_s table;
	std::istringstream lines(text);
	std::string line;
	for (int number = 1; std::getline(lines, line); ++number) {
		const size_t hash = line.find('#');
		const std::string why = hash == std::string::npos ? "" : line.substr(hash + 1);
		std::istringstream words(line.substr(0, hash));
		std::string head;
		if (!(words >> head)) {
			continue;
		}
		bool read = false;
		if (head == "shot") {
			shot_s shot;
			read = static_cast<bool>(words >> shot.name >> shot.pose.x >> shot.pose.y >> shot.pose.z >> shot.pose.yaw >>
				shot.yawTolerance >> shot.afterSeconds);
			table.shots.push_back(shot);
		} else if (head == "check") {
			check_s check;
			check.why = why;
			check.line = number;
			read = static_cast<bool>(words >> check.shot >> check.x0 >> check.y0 >> check.x1 >> check.y1 >> check.kind);
			if (check.kind == "colour") {
				read = read && (words >> check.a >> check.b >> check.c >> check.d);
			} else if (check.kind == "hue") {
				read = read && (words >> check.a >> check.b >> check.c >> check.d);
			} else if (check.kind == "bright") {
				read = read && (words >> check.a);
			} else {
				read = false;
			}
			std::string bound;
			read = read && (words >> bound >> check.bound) && (bound == ">=" || bound == "<=");
			check.atLeast = bound == ">=";
			table.checks.push_back(check);
		}
		if (!read && table.error.empty()) {
			table.error = "line " + std::to_string(number) + ": " + line;
		}
	}
	return table;
}

// Hue in degrees and saturation (0-1) of a colour.
inline void HueOf(int r, int g, int b, double& hue, double& saturation) {
	const int high = std::max({r, g, b});
	const int low = std::min({r, g, b});
	saturation = high > 0 ? static_cast<double>(high - low) / high : 0.0;
	if (high == low) {
		hue = 0.0;
		return;
	}
	const double span = high - low;
	if (high == r) {
		hue = 60.0 * std::fmod((g - b) / span + 6.0, 6.0);
	} else if (high == g) {
		hue = 60.0 * ((b - r) / span + 2.0);
	} else {
		hue = 60.0 * ((r - g) / span + 4.0);
	}
}

// The pixels of the check's region that pass its colour test.
inline size_t Count(const check_s& check, const std::vector<unsigned char>& pixels, int width, int height) {
	size_t count = 0;
	for (int y = std::max(0, check.y0); y <= check.y1 && y < height; ++y) {
		for (int x = std::max(0, check.x0); x <= check.x1 && x < width; ++x) {
			const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			const int r = p[0], g = p[1], b = p[2];
			bool pass = false;
			if (check.kind == "colour") {
				pass = std::abs(r - check.a) <= check.d && std::abs(g - check.b) <= check.d && std::abs(b - check.c) <= check.d;
			} else if (check.kind == "hue") {
				double hue = 0, saturation = 0;
				HueOf(r, g, b, hue, saturation);
				pass = saturation >= check.c && std::max({r, g, b}) >= check.d && hue >= check.a && hue <= check.b;
			} else {
				pass = r + g + b >= check.a;
			}
			count += pass ? 1 : 0;
		}
	}
	return count;
}

// The table's checks of the shot over its 640 x 480 picture; the picture is
// copied to "<kept>-<shot>.png" when ZOX_TEST_SHOTS names a folder, for a
// person to look at. tableName names the table in the failures.
inline void ExpectShot(const table_s& table, const char* tableName, const char* kept, const std::string& shot,
	const std::filesystem::path& picture) {
	SCOPED_TRACE("shot " + shot);
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
		std::error_code ignored;
		std::filesystem::create_directories(keep, ignored);
		std::filesystem::copy_file(picture, std::filesystem::path(keep) / (std::string(kept) + "-" + shot + ".png"),
			std::filesystem::copy_options::overwrite_existing, ignored);
	}
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = programRun::ReadPngPixels(picture, width, height);
	ASSERT_FALSE(pixels.empty()) << picture;
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);
	size_t checked = 0;
	for (const check_s& check : table.checks) {
		if (check.shot != shot) {
			continue;
		}
		++checked;
		const size_t count = Count(check, pixels, width, height);
		if (check.atLeast) {
			EXPECT_GE(count, check.bound) << tableName << " line " << check.line << ":" << check.why;
		} else {
			EXPECT_LE(count, check.bound) << tableName << " line " << check.line << ":" << check.why;
		}
	}
	EXPECT_GT(checked, 0u) << "the table checks every shot";
}

}
