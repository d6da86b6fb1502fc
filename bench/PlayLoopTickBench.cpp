// One play-loop tick of the sample level "alpha" as the game plays it,
// against the sum of its parts called directly.
//
// The level comes from the data pack the build made, through the engine's
// pack file service: the definition tables load as the game's start loads
// them (with the sound shaders and the texts), and the game enters the level
// as from the menu, StartSinglePlayerLevel("alpha") and then the change-level
// state into the play loop, with its door, pickups, water, lights, spot
// effects, teleporters and trigger logic, and the rider's bike hovering at
// the first start with nobody at the controls (the play loop's own work
// weighs most beside a light tick). Without a device the game's models are
// read as the renderer would read them. After a warm-up well past the
// fade-in and the pickup a regeneration point makes at five seconds, three
// sides take turns, batch by batch and each first in its turn, so that all
// meet the same load on the machine and the same level:
//   - loop: the play loop's own Tick (quick-save keys, the "Game Object
//     Time" timer around objects, rule set and trails, then level, HUD, the
//     round's end and the pause menu);
//   - parts: the five parts it runs, called directly and nothing else: the
//     game objects, the rule set's Tick, the trails, the level's Update and
//     the HUD's Update;
//   - game: the whole game tick (commands, sounds, the tick's listeners) with
//     the play loop's Tick inside it, for what the game adds around it.
// Every side advances the same level by one tick per call. loop_vs_parts is
// the ratio of the summed times, what the play loop adds to the work it runs
// (meant to stay within a tenth); allocs/tick, by the allocation counter of
// GameTickBench.cpp, is given for each side (none once warmed up, as every
// game tick). "prints" counts the lines the game printed while measured.
#include "AlphaInPlay.h"
#include "BenchHelpers.h"

#include "core/zoxPakFileLocal.h"
#include "framework/zoxDelegate.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/hud/zoxHud.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderResource.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace PlayLoopTickBench {

namespace {

using AlphaInPlay::alphaLevel_t;
using AlphaInPlay::side_s;

// Ticks per timed batch: sixteen ticks of alpha are long beside the clock's reading.
constexpr int BATCH = 16;

// The five parts of the play loop's tick, as it calls them.
void Parts(zoxGameInstance& game) {
	game.UpdateGameObjects();
	if (zoxGameMode* mode = game.GetGameModeObject()) {
		mode->Tick();
	}
	zoxGame::cTrailManager->UpdateTrails();
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->Update();
	}
	zoxGame::cHud->Update();
}

enum sideIndex_e { SIDE_LOOP, SIDE_PARTS, SIDE_GAME, SIDE_COUNT };

void BM_PlayLoopTickAlpha(benchmark::State& state) {
	alphaLevel_t alpha;
	if (!alpha.m_error.empty()) {
		state.SkipWithError(alpha.m_error.c_str());
		return;
	}
	zoxGameInstance& game = alpha.m_game;
	zoxPlayLoop& loop = *alpha.PlayLoop();
	side_s sides[SIDE_COUNT];
	auto batch = [&](int index) {
		side_s& side = sides[index];
		const int64_t begun = zoxBenchAllocationsBegin();
		const double start = ThreadSeconds();
		for (int i = 0; i < BATCH; ++i) {
			switch (index) {
			case SIDE_LOOP:
				loop.Tick();
				break;
			case SIDE_PARTS:
				Parts(game);
				break;
			default:
				game.Tick();
				break;
			}
		}
		side.seconds += ThreadSeconds() - start;
		const int64_t allocations = zoxBenchAllocationsEnd();
		side.allocations = begun < 0 || side.allocations < 0 ? -1 : side.allocations + allocations;
		side.ticks += BATCH;
	};
	const int64_t printsBefore = alpha.m_app.Prints();
	int first = 0;
	for (auto _ : state) {
		for (int turn = 0; turn < SIDE_COUNT; ++turn) {
			batch((first + turn) % SIDE_COUNT);
		}
		first = (first + 1) % SIDE_COUNT;
	}
	const std::string after = alpha.Check();
	if (!after.empty()) {
		state.SkipWithError(("after the measurement " + after).c_str());
		return;
	}
	if (sides[SIDE_LOOP].allocations < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	auto nanoseconds = [&](int index) { return sides[index].seconds * 1e9 / double(sides[index].ticks); };
	auto perTick = [&](int index) { return double(sides[index].allocations) / double(sides[index].ticks); };
	state.counters["loop_ns"] = nanoseconds(SIDE_LOOP);
	state.counters["parts_ns"] = nanoseconds(SIDE_PARTS);
	state.counters["game_ns"] = nanoseconds(SIDE_GAME);
	state.counters["loop_vs_parts"] = sides[SIDE_LOOP].seconds / sides[SIDE_PARTS].seconds;
	state.counters["game_vs_parts"] = sides[SIDE_GAME].seconds / sides[SIDE_PARTS].seconds;
	state.counters["loop_allocs/tick"] = perTick(SIDE_LOOP);
	state.counters["parts_allocs/tick"] = perTick(SIDE_PARTS);
	state.counters["game_allocs/tick"] = perTick(SIDE_GAME);
	// Each a sign of something amiss.
	state.counters["prints"] = double(alpha.m_app.Prints() - printsBefore);
}
BENCHMARK(BM_PlayLoopTickAlpha);

}

} // namespace PlayLoopTickBench
