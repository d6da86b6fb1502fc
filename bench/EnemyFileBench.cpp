// The level's enemy file: 1,000 placements read and spawned (LoadEnemies:
// the checked reader, the leader walk, an enemy per placement with its
// definition, room link and brain, then the leaders), the checked reader
// alone, and the same bytes from the same file read into plain records. The
// enemies' kind has no model and a brain that does nothing, so the spawn is
// the enemy object's own set-up. All three open the file through the
// virtual file system; enemies are removed between passes, outside the
// timing. The figures are the better of five passes each, in thread
// processor time. The checked read's goal is three times the plain read,
// read from the report; every placement must become an enemy, or an error
// is reported. Spawning is reported per enemy: it is the enemy's
// construction (its members, voice and brain), which no plain read has.
//
// The largest file the format can hold, 32,767 placements (1.8 MB), is
// loaded into the level as the game loads it and read plainly: the time of
// each, and the most memory each takes beyond what the process holds (the
// peak resident size of a child running it once, reset first through
// /proc/self/clear_refs).
// The level keeps the enemies it runs, so the load's cost stays that of
// those, whatever the file holds.
#include "BenchHelpers.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/enemy/zoxMorvaneAIBrain.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/level/zoxMorvaneLevel.h"
#include "support/CollisionLevels.h"
#include "zoxLevelHarness.h"
#include "zoxNMEWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace EnemyFileBench {

// A brain with one mode that does nothing.
class EnemyFileBenchBrain : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(EnemyFileBenchBrain)

public:
	void RegisterDelegateModes() override { RegisterMode("MODE_Idle", this, &EnemyFileBenchBrain::Idle); }
	void ProcessControl() override {}
	void Idle() {}
};

ZOX_IMPLEMENT_CLASS(EnemyFileBenchBrain, zoxMorvaneAIBrain)

namespace {

constexpr int kPlacements = 1000;
constexpr int32_t kKind = 951;
constexpr const char* kFile = "levels/chain/chain.nme";

// One placement as a plain reader would keep it.
struct plainRecord_s {
	uint16_t group, type, generateType;
	float position[3], direction[3], up[3];
	int16_t triggerMod;
	uint32_t nodeMask;
	int16_t pickup, leader;
	float delay;
};

// The most records a file can count (a signed 16-bit count).
constexpr int kMostPlacements = 32767;

// count placements spread over the chain's three rooms, every fourth
// following the one before it.
std::vector<uint8_t> Placements(int count = kPlacements) {
	levelbuild::nmeFile_s file;
	for (int i = 0; i < count; ++i) {
		levelbuild::nmeRecord_s record;
		record.group = static_cast<uint16_t>(i % 3);
		record.type = kKind;
		record.generateType = static_cast<uint16_t>(i % 2 == 0 ? 0 : 2);
		// File axes: y up.
		record.position = levelbuild::mxvVec3{1024.0f * static_cast<float>(i % 3) + 150.0f + static_cast<float>(i % 29) * 24.0f,
			150.0f + static_cast<float>(i % 7) * 30.0f, 150.0f + static_cast<float>(i % 31) * 23.0f};
		record.facing = levelbuild::mxvVec3{1.0f, 0.0f, 0.0f};
		record.up = levelbuild::mxvVec3{0.0f, 1.0f, 0.0f};
		record.leader = static_cast<int16_t>(i % 4 == 3 ? i - 1 : -1);
		file.records.push_back(record);
	}
	return levelbuild::WriteNME(file);
}

// The plain read: the same file, each record copied field by field.
size_t ReadPlain(std::vector<plainRecord_s>& records) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles->OpenFile(kFile, &data, hb_auto);
	records.clear();
	if (size == zoxPakFile::nosize || data == nullptr || size < 10) {
		return 0;
	}
	int16_t count;
	std::memcpy(&count, data + 8, 2);
	const size_t whole = std::min<size_t>(count < 0 ? 0 : static_cast<size_t>(count), (size - 10) / 56);
	for (size_t i = 0; i < whole; ++i) {
		const uint8_t* p = data + 10 + i * 56;
		plainRecord_s record;
		std::memcpy(&record.group, p, 2);
		std::memcpy(&record.type, p + 2, 2);
		std::memcpy(&record.generateType, p + 4, 2);
		std::memcpy(record.position, p + 6, 12);
		std::memcpy(record.direction, p + 18, 12);
		std::memcpy(record.up, p + 30, 12);
		std::memcpy(&record.triggerMod, p + 42, 2);
		std::memcpy(&record.nodeMask, p + 44, 4);
		std::memcpy(&record.pickup, p + 48, 2);
		std::memcpy(&record.leader, p + 50, 2);
		std::memcpy(&record.delay, p + 52, 4);
		records.push_back(record);
	}
	zoxFree(data);
	return records.size();
}

int CountEnemies() {
	int count = 0;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		count += node->Owner()->InstanceOf(&zoxMorvaneEnemy::info) && !node->Owner()->RemoveRequested() ? 1 : 0;
	}
	return count;
}

// The process's resident and peak resident kilobytes; 0 when unreadable.
void ResidentKilobytes(long& resident, long& peak) {
	resident = 0;
	peak = 0;
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0) {
			resident = std::atol(line.c_str() + 6);
		} else if (line.rfind("VmHWM:", 0) == 0) {
			peak = std::atol(line.c_str() + 6);
		}
	}
}

// The most kilobytes pass takes beyond what the process holds, run once in
// a child of the process as it stands, so that no earlier pass has left
// memory behind for it to reuse; -1 when it cannot be measured.
template <typename Pass>
long PeakGrowthKilobytes(Pass pass) {
	int channel[2];
	if (pipe(channel) != 0) {
		return -1;
	}
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		long growth = -1;
		std::ofstream reset("/proc/self/clear_refs");
		reset << "5";
		if (reset.flush()) {
			long before = 0, ignored = 0;
			ResidentKilobytes(before, ignored);
			pass();
			long after = 0, peak = 0;
			ResidentKilobytes(after, peak);
			growth = peak > 0 ? std::max(0L, peak - before) : -1;
		}
		const ssize_t written = write(channel[1], &growth, sizeof(growth));
		_exit(written == sizeof(growth) ? 0 : 1);
	}
	close(channel[1]);
	long growth = -1;
	if (child < 0 || read(channel[0], &growth, sizeof(growth)) != sizeof(growth)) {
		growth = -1;
	}
	close(channel[0]);
	if (child > 0) {
		int status = 0;
		waitpid(child, &status, 0);
	}
	return growth;
}

void RemoveEnemies() {
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		if (node->Owner()->InstanceOf(&zoxMorvaneEnemy::info)) {
			node->Owner()->Remove();
		}
	}
	zoxGame::cLocal->UpdateGameObjects();
}

template <typename Pass, typename After>
double BestOfFive(Pass pass, After after) {
	double best = 1e30;
	for (int i = 0; i < 5; ++i) {
		const double start = ThreadSeconds();
		pass();
		best = std::min(best, ThreadSeconds() - start);
		after();
	}
	return best;
}

// The timed passes: the file loaded into the level, its enemies removed
// outside the timing.
void TimeLoads(benchmark::State& state, zoxMorvaneLevel& level, const zoxStr& path) {
	for (auto _ : state) {
		level.LoadEnemies(path);
		state.PauseTiming();
		RemoveEnemies();
		state.ResumeTiming();
	}
}

// The chain of three rooms as the current level, the enemy file of bytes
// written, and the one kind every placement names (a brain that does
// nothing) added to the definitions; all put back when it goes.
class benchLevel_s {
public:
	explicit benchLevel_s(const std::vector<uint8_t>& bytes) : saved(g_cEnemyInfos.m_enemies) {
		error = CollisionLevels::Build(level, CollisionLevels::ChainOfThreeRooms());
		if (error.empty() && !harness.WriteFile(kFile, bytes)) {
			error = "the enemy file cannot be written";
		}
		if (!error.empty()) {
			return;
		}
		enemyInfo_s kind;
		kind.brainClass = "EnemyFileBenchBrain";
		kind.initialMode = "MODE_Idle";
		kind.radius = 40.0f;
		kind.shield = 100;
		g_cEnemyInfos.m_enemies.Add(kKind, kind);
		zoxMorvaneGame::GetLevel().Reset(&level);
	}
	~benchLevel_s() {
		if (error.empty()) {
			zoxMorvaneGame::GetLevel().Release();
		}
		g_cEnemyInfos.m_enemies = saved;
	}

	zoxMorvaneLevel level;
	levelbuild::LevelHarness harness;
	const zoxStr path{kFile};
	// Empty when all is in place.
	std::string error;

private:
	const zoxTMap<enemyInfo_s, int32_t> saved;
};

void BM_EnemyFileLoadAndSpawn(benchmark::State& state) {
	benchLevel_s bench(Placements());
	if (!bench.error.empty()) {
		state.SkipWithError(bench.error.c_str());
		return;
	}
	zoxMorvaneLevel& level = bench.level;
	const zoxStr& path = bench.path;

	level.LoadEnemies(path);
	const int placed = CountEnemies();
	RemoveEnemies();
	std::vector<plainRecord_s> plain;
	plain.reserve(kPlacements);
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	// The checked reader alone, from the same file.
	const auto readChecked = [&] {
		uint8_t* data = nullptr;
		const uint64_t size = zox::cPakFiles->OpenFile(kFile, &data, hb_auto);
		zoxStr fault;
		zoxMorvaneEnemyFile::Read(data, static_cast<size_t>(size), kFile, level.GroupCount(), records, warnings, fault);
		zoxFree(data);
	};
	readChecked();
	if (placed != kPlacements || ReadPlain(plain) != kPlacements || records.Length() != kPlacements) {
		state.SkipWithError("not every placement became an enemy");
	} else {
		const double load = BestOfFive([&] { level.LoadEnemies(path); }, [] { RemoveEnemies(); });
		const double checked = BestOfFive(readChecked, [] {});
		const double read = BestOfFive([&] { ReadPlain(plain); }, [] {});
		state.counters["load_and_spawn_us"] = load * 1e6;
		state.counters["checked_read_us"] = checked * 1e6;
		state.counters["plain_read_us"] = read * 1e6;
		state.counters["checked_ratio"] = checked / read;
		state.counters["spawn_us_per_enemy"] = (load - checked) * 1e6 / kPlacements;
		// The goal (3x) is read from the report: a speed ratio is never a
		// test's verdict, since a loaded machine moves it.
		TimeLoads(state, level, path);
	}
}
BENCHMARK(BM_EnemyFileLoadAndSpawn)->Unit(benchmark::kMicrosecond);

void BM_EnemyFilePlainRead(benchmark::State& state) {
	levelbuild::LevelHarness harness;
	if (!harness.WriteFile(kFile, Placements())) {
		state.SkipWithError("the enemy file cannot be written");
		return;
	}
	std::vector<plainRecord_s> plain;
	plain.reserve(kPlacements);
	for (auto _ : state) {
		benchmark::DoNotOptimize(ReadPlain(plain));
	}
}
BENCHMARK(BM_EnemyFilePlainRead)->Unit(benchmark::kMicrosecond);

void BM_EnemyFileOfMostRecords(benchmark::State& state) {
	const std::vector<uint8_t> bytes = Placements(kMostPlacements);
	benchLevel_s bench(bytes);
	if (!bench.error.empty()) {
		state.SkipWithError(bench.error.c_str());
		return;
	}
	zoxMorvaneLevel& level = bench.level;
	const zoxStr& path = bench.path;
	std::vector<plainRecord_s> plain;
	// Each from the process as set up, before any pass.
	const long loadKilobytes = PeakGrowthKilobytes([&] { level.LoadEnemies(path); });
	const long plainKilobytes = PeakGrowthKilobytes([&] { ReadPlain(plain); });
	// Warmed once each, so that neither pays for first touches of the code.
	level.LoadEnemies(path);
	const int placed = CountEnemies();
	RemoveEnemies();
	if (ReadPlain(plain) != kMostPlacements || placed != static_cast<int>(zoxMorvaneEnemyFile::MAX_RECORDS)) {
		state.SkipWithError("the level did not keep the enemies it runs, or the plain read missed records");
	} else {
		const double load = BestOfFive([&] { level.LoadEnemies(path); }, [] { RemoveEnemies(); });
		const double read = BestOfFive([&] { ReadPlain(plain); }, [] {});
		state.counters["file_bytes"] = static_cast<double>(bytes.size());
		state.counters["load_ms"] = load * 1e3;
		state.counters["plain_read_ms"] = read * 1e3;
		state.counters["load_peak_kb"] = static_cast<double>(loadKilobytes);
		state.counters["plain_read_peak_kb"] = static_cast<double>(plainKilobytes);
		state.counters["enemies_kept"] = placed;
		TimeLoads(state, level, path);
	}
}
BENCHMARK(BM_EnemyFileOfMostRecords)->Unit(benchmark::kMillisecond);

}

}
