#pragma once
// The chain of three rooms with real collision that the bike and enemy
// benchmarks fly in, and a bike skin on the stock handling block (every key
// at its default of 1). The bike's sounds are loaded as the pack has them,
// so a hard contact is heard rather than reported as a missing sound.
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <string>

namespace BikeRooms {

// Builds the rooms into level and the skin on block; empty, or what went wrong.
inline std::string Build(zoxMorvaneLevel& level, bikeMod_t& block, playerSkinInfo_s& skin) {
	const std::string error = CollisionLevels::Build(level, CollisionLevels::ChainOfThreeRooms());
	for (int32_t i = 0; i < bikeMod_t::FACTORS; ++i) {
		block.value[i] = bikeMod_t::factors[i].scale;
	}
	block.name = "standard";
	skin.bikeModPtr = &block;
	skin.bikeModInWaterPtr = &block;
	skin.bResolved = true;
	MemoryPakFiles files;
	for (int type : {48, 73, 75, 76, 81, 88, 98}) {
		files.Set("sounds/shaders/s" + std::to_string(type) + ".zsnd",
			"sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
				" weight = 1 { wavefile = \"s.wav\" latentVolume = 1 } }\n");
	}
	zoxMorvaneSFXLocal::Instance().OnGameStart();
	return error;
}

// The rooms and the bike's handling, built once; error empty when they built.
struct rooms_s {
	zoxMorvaneLevel level;
	bikeMod_t block;
	playerSkinInfo_s skin;
	std::string error;
	rooms_s() { error = Build(level, block, skin); }
};

} // namespace BikeRooms
