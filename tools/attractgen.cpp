// attractgen: writes an attract-mode demo from its recipe, a list of held
// inputs, through the game's own demo writer, so that the title screen's
// splash demos are made at build time like the rest of the pack.
//
// usage: attractgen RECIPE.ride OUTPUT.demo
//
// Recipe lines ("#" starts a comment):
//   level NAME        the level the demo plays (a folder of levels/)
//   seed NUMBER       the random seed of the level's start
//   ride TICKS FORWARD STRAFE YAW PITCH [BUTTON...]
//                     the stick held for TICKS ticks (each -1..1) with the
//                     named actions held: fire, fire2, nitro, up, down
#include "framework/zoxBufferStream.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxPlayerCmd.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class growingStream final : public zoxBufferStream {
public:
	uint8_t Read8() override { return 0; }
	void Write8(uint8_t value) override { bytes.push_back(value); }
	std::vector<uint8_t> bytes;
};

struct button_s {
	const char* name;
	int32_t action;
};

const button_s kButtons[] = {
	{"fire", zoxPlayerCmd::ACTION_FIREPRIMARY},
	{"fire2", zoxPlayerCmd::ACTION_FIRESECONDARY},
	{"nitro", zoxPlayerCmd::ACTION_NITRO},
	{"up", zoxPlayerCmd::ACTION_MOVEUP},
	{"down", zoxPlayerCmd::ACTION_MOVEDOWN},
};

// Largest run of ticks one line may hold: ten minutes at 60 a second.
constexpr long MAX_TICKS = 36000;

int Fail(const std::string& where, const std::string& text) {
	std::fprintf(stderr, "attractgen: %s: %s\n", where.c_str(), text.c_str());
	return 1;
}

bool InRange(float value) {
	return std::isfinite(value) && value >= -1.0f && value <= 1.0f;
}

}

int main(int argc, char** argv) {
	if (argc != 3) {
		std::fprintf(stderr, "usage: attractgen RECIPE.ride OUTPUT.demo\n");
		return 2;
	}
	std::ifstream recipe(argv[1]);
	if (!recipe) {
		return Fail(argv[1], "cannot be read");
	}
	std::string level;
	unsigned long long seed = 0;
	growingStream body;
	uint32_t tick = 0;
	std::string line;
	for (int number = 1; std::getline(recipe, line); ++number) {
		const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
		line = line.substr(0, line.find('#'));
		std::istringstream words(line);
		std::string keyword;
		if (!(words >> keyword)) {
			continue;
		}
		if (keyword == "level") {
			words >> level;
		} else if (keyword == "seed") {
			words >> seed;
		} else if (keyword == "ride") {
			long ticks = 0;
			zoxPlayerCmd command;
			if (!(words >> ticks >> command.m_forward >> command.m_strafe >> command.m_yaw >> command.m_pitch) ||
				ticks <= 0 || ticks > MAX_TICKS || !InRange(command.m_forward) || !InRange(command.m_strafe) ||
				!InRange(command.m_yaw) || !InRange(command.m_pitch)) {
				return Fail(where, "ride needs 1-36000 ticks and four values from -1 to 1");
			}
			std::string name;
			while (words >> name) {
				bool known = false;
				for (const button_s& button : kButtons) {
					if (name == button.name) {
						command.m_buttons = static_cast<uint16_t>(command.m_buttons | (1u << button.action));
						known = true;
					}
				}
				if (!known) {
					return Fail(where, "no action \"" + name + "\"");
				}
			}
			for (long i = 0; i < ticks; ++i) {
				command.m_tick = tick++;
				zoxMorvaneDemoFile::WriteRecord(body, command);
			}
		} else {
			return Fail(where, "cannot read \"" + line + "\"");
		}
	}
	if (level.empty() || tick == 0) {
		return Fail(argv[1], "a demo needs its level and at least one ride line");
	}
	growingStream demo;
	// Attract demos play at the normal difficulty, whatever the player chose.
	zoxMorvaneDemoFile::WriteHeader(demo, level.c_str(), 1);
	zoxMorvaneDemoFile::WriteSeed(demo, seed);
	demo.bytes.insert(demo.bytes.end(), body.bytes.begin(), body.bytes.end());
	if (zoxMorvaneDemoFile::Validate(demo.bytes.data(), demo.bytes.size()) != zoxMorvaneDemoFile::DEMO_OK) {
		return Fail(argv[2], "the demo written does not read back");
	}
	// Written beside, then renamed over: a half-written demo never stays.
	const std::string temporary = std::string(argv[2]) + ".part";
	std::FILE* file = std::fopen(temporary.c_str(), "wb");
	if (!file) {
		return Fail(temporary, "cannot be written");
	}
	const bool written = std::fwrite(demo.bytes.data(), 1, demo.bytes.size(), file) == demo.bytes.size();
	if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
		std::remove(temporary.c_str());
		return Fail(argv[2], "cannot be written");
	}
	return 0;
}
