// Feeds arbitrary bytes to the readers of the online services' data files,
// as the text of a mod's "achievements.txt" (first byte even) or
// "presence.txt" (odd), preprocessed as the game reads them.
//
// Every block of the achievements file gives one definition, in reading
// order; the presence reader gives no more entries than its block holds,
// and a missing block is named.
#include "core/zoxDefManager.h"
#include "core/zoxPakFile.h"
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "social/zoxGalaxyRichPresence.h"
#include "social/zoxSocialAchievementsGalaxy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace OnlineDataFileFuzz {

namespace {

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

FuzzApp g_app;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	const bool achievements = (data[0] & 1) == 0;
	const char* name = achievements ? zoxSocialAchievementsGalaxy::FILE_NAME : zoxGalaxyRichPresence::FILE_NAME;
	FuzzFiles files{name};
	files.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
	zoxPlatform::cApp = &g_app;
	zoxPakFile* previous = zox::cPakFiles;
	zox::cPakFiles = &files;
	try {
		zoxDefManager defs;
		defs.LoadFile(name, false);
		zoxArray<zoxStr> problems;
		if (achievements) {
			zoxArray<zoxSocialAchievementsGalaxy::definition_s> definitions;
			zoxSocialAchievementsGalaxy::ReadDefinitions(defs, definitions, &problems);
			Check(definitions.Length() == defs.names.Length());
			for (uint32_t i = 0; i < definitions.Length(); ++i) {
				Check(definitions[i].name == defs.names[i]);
			}
		} else {
			zoxArray<zoxGalaxyRichPresence::entry_s> entries;
			zoxGalaxyRichPresence::ReadEntries(defs, entries, &problems);
			const zoxDict* block = defs.GetEntry(zoxGalaxyRichPresence::BLOCK);
			Check(block ? entries.Length() <= block->Count() : problems.Length() == 1);
		}
	} catch (const fuzzError_s&) {
		// A refused text ends here, as the game's fatal error would.
	}
	zox::cPakFiles = previous;
	return 0;
}

} // namespace OnlineDataFileFuzz
