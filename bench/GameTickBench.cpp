// One game tick of the play loop with 1,000 and 10,000 live actors, against
// a reference that only makes one virtual call per object over a packed
// array (the least any object update can cost). The "allocs/tick" counter is
// the number of C heap and operator new allocations per steady-state tick,
// counted by wrapping the C library's allocator for this program; the goal
// is none once the game has warmed up.
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformApp.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_allocations{0};

void Count() {
	if (g_counting.load(std::memory_order_relaxed)) {
		g_allocations.fetch_add(1, std::memory_order_relaxed);
	}
}

}

// Every allocation of this program, the engine's arrays and tagged heaps
// (malloc, calloc, realloc) and operator new alike, passes through here.
extern "C" void* malloc(size_t size) {
	Count();
	return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
	Count();
	return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
	Count();
	return __libc_realloc(block, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
	Count();
	return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
	Count();
	*out = __libc_memalign(alignment, size);
	return *out ? 0 : 12;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
	Count();
	return __libc_memalign(alignment, size);
}

namespace GameTickBench {

namespace {

// A level of three rooms, built once: the play loop spawns the local rider's
// bike, and a bike lives in a level. The single-player rules start it at the
// level's first player start, in the middle room facing along the chain:
// without one the play loop's start fails and the game leaves the level.
zoxMorvaneLevel& RoomsLevel(std::string& error) {
	static zoxMorvaneLevel level;
	static const std::string built = [] {
		std::string made = CollisionLevels::Build(level, CollisionLevels::ChainOfThreeRooms());
		levelStartPos_s start;
		start.origin = zoxVec3(1536.0f, 512.0f, 256.0f);
		start.forward = zoxVec3(1.0f, 0.0f, 0.0f);
		start.up = zoxVec3(0.0f, 0.0f, 1.0f);
		start.group = 1;
		level.m_startPositions.Add(start);
		return made;
	}();
	error = built;
	return level;
}

// The game instance in the play loop with count actors spread inside the world.
class PlayLoop {
public:
	explicit PlayLoop(int count) : m_game(*static_cast<zoxGameInstance*>(zoxGame::cLocal)) {
		zoxMorvaneLevel& level = RoomsLevel(m_error);
		if (!m_error.empty()) {
			return;
		}
		// A play loop still running (an earlier run's) deletes the slot's
		// level as it stops: it stops before the level is lent.
		LeaveLevel();
		// Lent for the run only: the next benchmark lending its own would free it.
		zoxMorvaneGame::GetLevel().Reset(&level);
		m_bLent = true;
		m_game.RemoveAllGameObjects();
		if (!m_game.GameStateObject()) {
			m_game.NewGameStateObject();
			m_game.NewGameModeObject();
			m_game.InitLocalPlayers();
		}
		// The bike's engine as the pack has it. A sound type the table lacks is
		// reported missing at every ask, and the engine's looping sound asks
		// every tick: the tick measured would be mostly that report, and shorter
		// after any benchmark that loaded the pack's sounds (they stay loaded).
		m_files.Set("sounds/shaders/bike_engine.zsnd", ENGINE_SHADER);
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		for (int i = 0; i < count; ++i) {
			zoxActor* actor = static_cast<zoxActor*>(zoxObject::Create("zoxActor"));
			actor->m_vOrigin = zoxVec3(float(i % 100) * 300.0f - 15000.0f, float(i / 100) * 100.0f - 5000.0f, 0.0f);
			actor->Spawn();
		}
		m_game.SetPendingGameState(GAMESTATE_PLAYLOOP);
		m_game.Tick();
		// Warm-up: statistics and first-use tables.
		for (int i = 0; i < 300; ++i) {
			m_game.Tick();
		}
	}
	~PlayLoop() {
		if (m_bLent) {
			m_game.RemoveAllGameObjects();
			// Taken back first: the play loop's stop would delete it. The
			// slot stays empty, with no play loop left to stop later.
			zoxMorvaneGame::GetLevel().Release();
			LeaveLevel();
		}
	}

	zoxGameInstance& m_game;
	std::string m_error;

private:
	// To the title screen from any other state that runs.
	void LeaveLevel() {
		if (m_game.GameStateObject() && m_game.GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
			m_game.SetPendingGameState(GAMESTATE_TITLESCREEN);
			m_game.Tick();
		}
	}

	static constexpr const char* ENGINE_SHADER =
		"sounds [1] = { volume_min = 25 volume_max = 25 type = 170 weight = 1 { wavefile = \"sounds/waves/engine.wav\" "
		"latentVolume = 1 priority = 90 pitch_min = 1 pitch_max = 1 bLooping = 1 bOneInstancePerSource = 1 } }\n";

	// What the bike reads while it lives (its model and the engine's wave are
	// missing files, as the game passes over): the program's own file system
	// may never have been started.
	MemoryPakFiles m_files;
	ScopedBikeSkins m_skins;
	bool m_bLent = false;
};

// Counts what the game prints: a steady tick has nothing to report.
class countingApp_t : public zoxPlatformApp {
public:
	void LowLevelPrint(const char*) override { ++m_prints; }
	int64_t m_prints = 0;
};

void BM_GameTick(benchmark::State& state) {
	const int count = int(state.range(0));
	PlayLoop loop(count);
	if (!loop.m_error.empty()) {
		state.SkipWithError(loop.m_error.c_str());
		return;
	}
	int64_t ticks = 0;
	// The wrapper must see allocations, or a 0 below would mean nothing.
	g_allocations.store(0);
	g_counting.store(true);
	// Called through pointers the compiler cannot see through, so neither
	// pair is folded away.
	void* (*volatile allocate)(size_t) = &std::malloc;
	void (*volatile release)(void*) = &std::free;
	release(allocate(16));
	::operator delete(::operator new(16));
	if (g_allocations.load() != 2) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	g_allocations.store(0);
	countingApp_t app;
	zoxPlatformApp* const previousApp = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	for (auto _ : state) {
		loop.m_game.Tick();
		++ticks;
	}
	g_counting.store(false);
	zoxPlatform::cApp = previousApp;
	if (app.m_prints > 0) {
		state.SkipWithError("the game printed while it ticked");
	}
	// The local rider's bike, spawned by the play loop, ticks beside them.
	if (loop.m_game.ProcessedObjects() < count) {
		state.SkipWithError("not every actor was ticked");
	}
	if (!loop.m_game.GetClientPlayer(0)->m_pActor.IsValid()) {
		state.SkipWithError("the play loop gave the local rider no bike");
	}
	state.counters["allocs/tick"] = double(g_allocations.load()) / double(ticks);
	state.SetItemsProcessed(state.iterations() * count);
}

struct referenceObject_s {
	virtual ~referenceObject_s() = default;
	virtual void Tick() = 0;
	int32_t counter = 0;
	float origin[3] = {};
};
// Two kinds, interleaved, so the call stays a real virtual call.
struct referenceA_s final : referenceObject_s {
	void Tick() override { counter += 1; }
};
struct referenceB_s final : referenceObject_s {
	void Tick() override { counter += 2; }
};

void BM_ReferenceVirtualTick(benchmark::State& state) {
	const int count = int(state.range(0));
	std::vector<std::unique_ptr<referenceObject_s>> objects;
	for (int i = 0; i < count; ++i) {
		if (i % 2) {
			objects.push_back(std::make_unique<referenceA_s>());
		} else {
			objects.push_back(std::make_unique<referenceB_s>());
		}
	}
	for (auto _ : state) {
		for (auto& object : objects) {
			object->Tick();
		}
		benchmark::ClobberMemory();
	}
	state.counters["allocs/tick"] = 0.0;
	state.SetItemsProcessed(state.iterations() * count);
}

}

BENCHMARK(BM_GameTick)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReferenceVirtualTick)->Arg(1000)->Arg(10000);

} // namespace GameTickBench

// The same counter for the other benchmarks of this program: Begin checks
// that the wrapper sees allocations and starts counting; End stops and
// answers the count since Begin (-1 when the wrapper saw nothing).
int64_t zoxBenchAllocationsBegin() {
	g_allocations.store(0);
	g_counting.store(true);
	void* (*volatile allocate)(size_t) = &std::malloc;
	void (*volatile release)(void*) = &std::free;
	release(allocate(16));
	const bool seen = g_allocations.load() == 1;
	g_allocations.store(0);
	return seen ? 0 : -1;
}

int64_t zoxBenchAllocationsEnd() {
	g_counting.store(false);
	return g_allocations.load();
}
