// The import records the parts above fill before main: in a program of the
// whole game none is left empty, or that part's saves would silently be
// skipped, and the title room's session part deleted through null.
#include "game/framework/zoxGameImports.h"
#include "game/framework/zoxSaveManagerLocal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>

namespace {

struct importField_s {
	const char* name;
	bool filled;
};

void ExpectAllFilled(const importField_s* fields, size_t count) {
	for (size_t i = 0; i < count; ++i) {
		EXPECT_TRUE(fields[i].filled) << fields[i].name << " is empty";
	}
}

}

TEST(GameImports, TheGameStatesFillTheWorldsRecord) {
	const gameImports_s& imports = zoxGame::g_imports;
	const importField_s kFields[] = {
		{"deleteTitleSession", imports.deleteTitleSession != nullptr},
	};
	ExpectAllFilled(kFields, std::size(kFields));
}

TEST(GameImports, TheSavedPartsFillEveryFieldOfTheSaveRecord) {
	const saveImports_s& imports = zoxSaveManagerLocal::s_imports;
	const importField_s kFields[] = {
		{"restoreNodes", imports.restoreNodes != nullptr},
		{"saveNode", imports.saveNode != nullptr},
		{"loadNode", imports.loadNode != nullptr},
		{"saveTrails", imports.saveTrails != nullptr},
		{"loadTrails", imports.loadTrails != nullptr},
		{"forgetTrailLists", imports.forgetTrailLists != nullptr},
		{"linkLateParticles", imports.linkLateParticles != nullptr},
		{"playerAlive", imports.playerAlive != nullptr},
		{"savePlayer", imports.savePlayer != nullptr},
		{"loadPlayer", imports.loadPlayer != nullptr},
		{"dropPlayerBike", imports.dropPlayerBike != nullptr},
	};
	ExpectAllFilled(kFields, std::size(kFields));
}
