// Saving and loading a game of 1,000 game objects (actors, each targeting the
// next, so every load resolves 1,000 references), against references that
// move the same bytes without the game: the save against writing the file's
// bytes the same safe way (temporary file, flushed, renamed), the load
// against reading the file and validating its archive, and against reading
// it and validating every record and object form the load opens. The load
// also reports the heap allocations one load makes.
#include "core/zoxArchive.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "platform/zoxPlatformFile.h"
#include "BenchHelpers.h"
#include "ScopedFolder.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace SaveGameBench {

namespace {

constexpr int32_t OBJECT_COUNT = 1000;

zoxGameInstance& Game() {
	return *static_cast<zoxGameInstance*>(zoxGame::cLocal);
}

// A single-player game in the play loop: a bike and 999 actors in a chain.
void BuildGame() {
	zoxGameInstance& game = Game();
	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	game.m_pendingGameState = GAMESTATE_PLAYLOOP;
	game.NewGameStateObject();
	game.m_pendingGameState = GAMESTATE_NONE;
	game.m_currentGameState = GAMESTATE_PLAYLOOP;
	game.NewGameModeObject();
	game.InitLocalPlayers();
	auto* bike = new zoxPuppet();
	game.GetClientPlayer(0)->m_pActor = bike;
	zoxGameObject* previous = bike;
	for (int32_t i = 1; i < OBJECT_COUNT; ++i) {
		auto* actor = new zoxActor();
		actor->m_vOrigin = zoxVec3(float(i), 0.0f, 0.0f);
		actor->SetTarget(previous);
		previous = actor;
	}
}

void TearDownGame() {
	zoxGameInstance& game = Game();
	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	game.ReleaseDetachedStates(true);
}

std::vector<unsigned char> ReadAll(const std::string& path) {
	unsigned char* data = nullptr;
	const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(path.c_str(), &data);
	std::vector<unsigned char> bytes(data, data + (size > 0 ? size : 0));
	std::free(data);
	return bytes;
}

// The file a reference reads: a save of the game in folder, the game then
// taken down.
std::string SaveOfTheGameIn(const scopedFolder_t& folder) {
	const std::string path = (folder.Path() / "save_00.sav").string();
	BuildGame();
	zoxSaveManagerLocal::Get().SaveArchive(zoxStr(path.c_str()));
	TearDownGame();
	return path;
}

void BM_SaveGame1000Objects(benchmark::State& state) {
	scopedFolder_t folder(std::filesystem::temp_directory_path() / ("zoxsavebench-" + std::to_string(getpid())));
	const std::string path = (folder.Path() / "save_00.sav").string();
	BuildGame();
	for (auto _ : state) {
		benchmark::DoNotOptimize(zoxSaveManagerLocal::Get().SaveArchive(zoxStr(path.c_str())));
	}
	state.counters["bytes"] = static_cast<double>(ReadAll(path).size());
	TearDownGame();
}
BENCHMARK(BM_SaveGame1000Objects)->Unit(benchmark::kMillisecond);

void BM_SaveReferenceWriteSameBytes(benchmark::State& state) {
	scopedFolder_t folder(std::filesystem::temp_directory_path() / ("zoxsavebench-" + std::to_string(getpid())));
	const std::string path = SaveOfTheGameIn(folder);
	const std::vector<unsigned char> bytes = ReadAll(path);
	for (auto _ : state) {
		zoxFileHandle* file = zoxPlatform::cFile->OpenReplace(path.c_str());
		file->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
		benchmark::DoNotOptimize(file->Finish());
		delete file;
	}
}
BENCHMARK(BM_SaveReferenceWriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_LoadGame1000Objects(benchmark::State& state) {
	// A loaded game builds its players' HUD, whose fonts are files: none
	// here, so each is the unloaded font a missing file gives, made once.
	MemoryPakFiles files;
	scopedFolder_t folder(std::filesystem::temp_directory_path() / ("zoxsavebench-" + std::to_string(getpid())));
	const std::string path = (folder.Path() / "save_00.sav").string();
	BuildGame();
	zoxSaveManagerLocal::Get().SaveArchive(zoxStr(path.c_str()));
	for (auto _ : state) {
		state.PauseTiming();
		Game().GetClientPlayer(0)->m_pActor = nullptr;
		Game().RemoveAllGameObjects();
		Game().ReleaseDetachedStates(true);
		state.ResumeTiming();
		// What Load does for a slot: the whole file, then the game from it.
		std::vector<unsigned char> bytes = ReadAll(path);
		benchmark::DoNotOptimize(zoxSaveManagerLocal::Get().LoadData(bytes.data(), bytes.size(), "bench"));
	}
	// One more load, untimed, counting its heap allocations.
	Game().GetClientPlayer(0)->m_pActor = nullptr;
	Game().RemoveAllGameObjects();
	Game().ReleaseDetachedStates(true);
	std::vector<unsigned char> bytes = ReadAll(path);
	const int64_t counting = zoxBenchAllocationsBegin();
	zoxSaveManagerLocal::Get().LoadData(bytes.data(), bytes.size(), "bench");
	const int64_t allocations = zoxBenchAllocationsEnd();
	if (counting >= 0) {
		state.counters["allocations"] = static_cast<double>(allocations);
	}
	int32_t objects = 0;
	zoxLinklist<zoxGameObject>& head = Game().GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		objects += 1;
	}
	state.counters["objects"] = objects;
	TearDownGame();
}
BENCHMARK(BM_LoadGame1000Objects)->Unit(benchmark::kMillisecond);

void BM_LoadReferenceReadAndValidate(benchmark::State& state) {
	scopedFolder_t folder(std::filesystem::temp_directory_path() / ("zoxsavebench-" + std::to_string(getpid())));
	const std::string path = SaveOfTheGameIn(folder);
	for (auto _ : state) {
		std::vector<unsigned char> bytes = ReadAll(path);
		zoxArchive archive;
		benchmark::DoNotOptimize(zoxArchive::Open(bytes.data(), bytes.size(), archive));
	}
}
BENCHMARK(BM_LoadReferenceReadAndValidate)->Unit(benchmark::kMillisecond);

// What a load checks of the same bytes, without the game: the file's header,
// the records of the version, the engine, the game and the player, and in the
// game's the forms of its state and mode and its list of objects (its last
// chunk) with each object's form, each validated as the load opens it.
// Answers the records and forms opened.
int32_t OpenEveryForm(unsigned char* data, size_t size) {
	zoxArchive file;
	if (zoxArchive::Open(data, size, file) != ARCHIVE_OK) {
		return 0;
	}
	int32_t opened = 0;
	for (int32_t chunk : {zoxSaveManagerLocal::CHUNK_VERSION, zoxSaveManagerLocal::CHUNK_ENGINE,
			 zoxSaveManagerLocal::CHUNK_PLAYER}) {
		zoxArchive record;
		opened += file.OpenChunk(chunk, record) == ARCHIVE_OK ? 1 : 0;
	}
	zoxArchive game;
	if (file.OpenChunk(zoxSaveManagerLocal::CHUNK_GAME, game) != ARCHIVE_OK) {
		return opened;
	}
	opened += 1;
	const int32_t count = game.GetBlockCount();
	for (int32_t i = 0; i < count; ++i) {
		// The record's numbers are single padded words; its forms are larger.
		int chunkSize = 0;
		game.GetChunk(i, &chunkSize);
		zoxArchive form;
		if (chunkSize <= zoxArchive::ALIGNMENT || game.OpenChunk(i, form) != ARCHIVE_OK) {
			continue;
		}
		opened += 1;
		if (i == count - 1) {
			for (int32_t object = 0; object < form.GetBlockCount(); ++object) {
				zoxArchive objectForm;
				opened += form.OpenChunk(object, objectForm) == ARCHIVE_OK ? 1 : 0;
			}
		}
	}
	return opened;
}

void BM_LoadReferenceReadAndValidateEveryForm(benchmark::State& state) {
	scopedFolder_t folder(std::filesystem::temp_directory_path() / ("zoxsavebench-" + std::to_string(getpid())));
	const std::string path = SaveOfTheGameIn(folder);
	int32_t opened = 0;
	for (auto _ : state) {
		std::vector<unsigned char> bytes = ReadAll(path);
		opened = OpenEveryForm(bytes.data(), bytes.size());
		benchmark::DoNotOptimize(opened);
	}
	state.counters["forms"] = opened;
}
BENCHMARK(BM_LoadReferenceReadAndValidateEveryForm)->Unit(benchmark::kMillisecond);

}

} // namespace SaveGameBench
