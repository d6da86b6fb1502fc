// The import record the parts above the framework fill before main: in a
// program of the whole game none is left empty, or that part's HUD, trails
// or level logic would silently be skipped, and its services and the
// session parts' deleters would be called through null.
#include "game/framework/zoxGameImports.h"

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

TEST(GameImports, TheLayersAboveTheFrameworkFillEveryField) {
	const gameImports_s& imports = zoxGame::g_imports;
	const importField_s kFields[] = {
		{"precacheMissionTexts", imports.precacheMissionTexts != nullptr},
		{"endLevel", imports.endLevel != nullptr},
		{"levelName", imports.levelName != nullptr},
		{"missionName", imports.missionName != nullptr},
		{"objectLevel", imports.objectLevel != nullptr},
		{"shutdownTrails", imports.shutdownTrails != nullptr},
		{"initHud", imports.initHud != nullptr},
		{"hudInput", imports.hudInput != nullptr},
		{"resetHud", imports.resetHud != nullptr},
		{"makeRider", imports.makeRider != nullptr},
		{"playStaticVoice", imports.playStaticVoice != nullptr},
		{"resizePickupCounters", imports.resizePickupCounters != nullptr},
		{"clientSkin", imports.clientSkin != nullptr},
		{"deleteLevel", imports.deleteLevel != nullptr},
		{"deleteEffectsSession", imports.deleteEffectsSession != nullptr},
		{"deleteParticlesSession", imports.deleteParticlesSession != nullptr},
		{"deletePlayerSession", imports.deletePlayerSession != nullptr},
		{"deleteSceneSession", imports.deleteSceneSession != nullptr},
		{"deleteTitleSession", imports.deleteTitleSession != nullptr},
		{"sfx", imports.sfx != nullptr},
		{"bgObjectType", imports.bgObjectType != nullptr},
		{"lensFlare", imports.lensFlare != nullptr},
		{"spawnLaser", imports.spawnLaser != nullptr},
		{"bikeComp", imports.bikeComp != nullptr},
		{"incomingBeep", imports.incomingBeep != nullptr},
		{"shockwaveDamage", imports.shockwaveDamage != nullptr},
		{"topMessage", imports.topMessage != nullptr},
		{"topMessageNumber", imports.topMessageNumber != nullptr},
	};
	ExpectAllFilled(kFields, std::size(kFields));
}
