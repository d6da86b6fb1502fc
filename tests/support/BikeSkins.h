#pragma once
// The default rider "Skin_Didizorid" on the stock handling blocks
// ("standard" and "standardWater", as the data pack has them) and its death
// explosion "particles/explosions/bike_burst.prt", read through
// the definition tables for the scope's lifetime: bikes spawned in a test's
// level take their skin and handling from here. More skins and blocks may
// be given as texts of the two files.
#include "game/framework/zoxBikeDefinitions.h"
#include "support/MemoryPakFiles.h"

#include <string>

class ScopedBikeSkins {
public:
	static constexpr const char* STOCK_BLOCKS =
		"standard\n{\n}\n"
		"standardWater\n{\n\tmaxSpeed.move 0.6\n\tacceleration.move 0.5\n\tmaxSpeed.turbo 0.5\n"
		"\tmaxSpeed.turn 0.8\n\tmaxSpeed.bank 0.7\n\tautoLevel 0.5\n}\n";
	static constexpr const char* DEFAULT_SKIN =
		"Skin_Didizorid\n{\n\tmodel \"models/bikes/didizorid.mx\"\n\taltModel \"models/bikes/didizorid_alt.mx\"\n\tbikeMod standard\n"
		"\tbikeModInWater standardWater\n\tdeathExplosionParticle \"particles/explosions/bike_burst.prt\"\n}\n";

	explicit ScopedBikeSkins(const std::string& moreBlocks = "", const std::string& moreSkins = "") {
		MemoryPakFiles files;
		files.Set("defs/bikeMods.txt", std::string(STOCK_BLOCKS) + moreBlocks);
		files.Set("defs/playerSkins.txt", std::string(DEFAULT_SKIN) + moreSkins);
		g_cBikeMods.OnGameStart();
		g_cSkins.OnGameStart();
	}
	~ScopedBikeSkins() {
		g_cSkins.Clear();
		g_cBikeMods.Clear();
	}
	ScopedBikeSkins(const ScopedBikeSkins&) = delete;
	ScopedBikeSkins& operator=(const ScopedBikeSkins&) = delete;
};
