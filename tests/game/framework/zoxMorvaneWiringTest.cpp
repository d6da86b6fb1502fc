// The start-up check of the game's wiring: with every registration call made
// (the test program's main makes them) no slot is empty, and a slot a
// missing call would leave empty is named, so the program stops saying
// which instead of calling through null later.
#include "game/framework/zoxMorvaneWiring.h"

#include "core/zoxGameLoop.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/level/zoxMorvaneLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(MorvaneWiring, EveryRegistrationCallMadeLeavesNoSlotEmpty) {
	const char* empty = zoxMorvane::EmptySlot();
	EXPECT_EQ(empty, nullptr) << empty;
}

namespace {

// Empties one slot for the length of a case and puts it back.
template <typename T>
std::function<std::function<void()>()> Emptying(T& slot, T emptyValue) {
	return [&slot, emptyValue] {
		T kept = slot;
		slot = emptyValue;
		return [&slot, kept] { slot = kept; };
	};
}

}

TEST(MorvaneWiring, AnEmptySlotIsNamed) {
	struct case_s {
		const char* slot;
		std::function<std::function<void()>()> empty;
		const char* named;
	};
	const case_s kCases[] = {
		{"the engine's game loop", Emptying<zoxGameLoop*>(zox::cGame, nullptr), "game loop"},
		{"the base state", Emptying<zoxRTTI*>(zoxGameLocal::gameStateObjects[GAMESTATE_NONE], nullptr),
			"base game state"},
		{"the title screen", Emptying<zoxRTTI*>(zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN], nullptr),
			"title screen"},
		{"the credits", Emptying<zoxRTTI*>(zoxGameLocal::gameStateObjects[GAMESTATE_CREDITS], nullptr), "credits"},
		{"capture the flag",
			Emptying<zoxRTTI*>(zoxGameLocal::gameModeObjects[zoxGameMode::MODE_CAPTURE_THE_FLAG], nullptr),
			"capture the flag"},
		{"the level's enemy events",
			Emptying<void (*)(unsigned)>(zoxMorvaneLevel::s_enemyImports.enable, nullptr), "enemies"},
		{"the network game",
			Emptying<zoxNetworkMessages*>(zoxNetworkMessages::cMessages, zoxNetworkMessages::None()),
			"network game"},
	};
	for (const case_s& c : kCases) {
		const std::function<void()> restore = c.empty();
		const char* empty = zoxMorvane::EmptySlot();
		restore();
		ASSERT_NE(empty, nullptr) << c.slot << " left empty is not found";
		EXPECT_NE(std::string(empty).find(c.named), std::string::npos) << c.slot << ": " << empty;
	}
	EXPECT_EQ(zoxMorvane::EmptySlot(), nullptr) << "every slot is put back";
}
