#include "game/player/zoxMorvaneVoiceLine.h"

#include "audio/zoxAudio.h"
#include "core/zoxPakFile.h"
#include "framework/zoxStr.h"
#include "math/zoxRand.h"

#include <cstdio>

namespace {

// Long enough for any folder, voice and code the definitions hold; longer
// names are cut and then simply not found.
constexpr int PATH_SIZE = 256;

bool Exists(const char* path) {
	return zox::cPakFiles != nullptr && zox::cPakFiles->FileExists(path);
}

}

bool zoxMorvaneVoiceLine::Find(zoxStr& out, const char* folder, const char* voice, const char* code, bool localised) {
	const char* language = localised ? zoxAudio::LanguageFolder() : "";
	char path[PATH_SIZE];
	int written = std::snprintf(path, sizeof(path), "%s%s/%s_%s.wav", language, folder, voice, code);
	if (written > 0 && written < PATH_SIZE && Exists(path)) {
		out = path;
		return true;
	}
	int takes = 0;
	while (takes < MAX_TAKES) {
		written = std::snprintf(path, sizeof(path), "%s%s/%s_%s%02d.wav", language, folder, voice, code, takes + 1);
		if (written <= 0 || written >= PATH_SIZE || !Exists(path)) {
			break;
		}
		++takes;
	}
	if (takes == 0) {
		out = "";
		return false;
	}
	// Not the game's stream: a line is said or not by what the voice is saying.
	const int take = zoxRand::SysRand() % takes + 1;
	std::snprintf(path, sizeof(path), "%s%s/%s_%s%02d.wav", language, folder, voice, code, take);
	out = path;
	return true;
}
