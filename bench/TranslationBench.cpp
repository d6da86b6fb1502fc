// Translation lookups by name: the translation service's GetString over a
// language file loaded as the game loads it, against the standard unordered
// map from std::string to the string number over the same keys. Both probe
// every key once per pass in one shuffled order; the standard map gets its
// probes as ready std::strings, the service the same texts as the C strings
// the game passes. The service's pass reports time_vs_std, its time per
// probe over the standard map's in the same run (goal: at most 1.2).
#include "core/zoxCvarManager.h"
#include "game/framework/zoxTranslationLocal.h"
#include "support/MemoryPakFiles.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace TranslationBench {

namespace {

// Key names shaped like the game's own ("mp_lobby_connectingelps").
std::vector<std::string> MakeKeys(int count) {
	return NumberedKeys(count, {"mp_lobby_", "menu_options_video_", "hud_pickup_", "enemy_", "sp_level_desc_"}, "_text");
}

std::map<int64_t, double> s_standardSeconds;

void BM_UnorderedMapTextLookup(benchmark::State& state) {
	const int count = int(state.range(0));
	const std::vector<std::string> keys = MakeKeys(count);
	std::unordered_map<std::string, int> map;
	for (int i = 0; i < count; i++) {
		map.emplace(keys[i], i);
	}
	const std::vector<std::string> probes = Shuffled(keys);
	s_standardSeconds[count] = TimePasses(state, [&] {
		int found = 0;
		for (const std::string& probe : probes) {
			found += map.find(probe) != map.end();
		}
		benchmark::DoNotOptimize(found);
	});
	state.SetItemsProcessed(state.iterations() * int64_t(probes.size()));
}

void BM_TranslationLookup(benchmark::State& state) {
	const int count = int(state.range(0));
	const std::vector<std::string> keys = MakeKeys(count);
	std::string file;
	for (const std::string& key : keys) {
		file += key + " = \"text of " + key + "\"\n";
	}
	MemoryPakFiles files;
	files.Set("localization/loc_english.txt", file);
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	translation.Clear();
	translation.OnGameStart();
	zox::cCvars->Set("g_language", "0");
	const std::vector<std::string> probes = Shuffled(keys);
	const double seconds = TimePasses(state, [&] {
		int found = 0;
		for (const std::string& probe : probes) {
			found += translation.GetString(probe.c_str()) != nullptr;
		}
		benchmark::DoNotOptimize(found);
	});
	state.SetItemsProcessed(state.iterations() * int64_t(probes.size()));
	if (s_standardSeconds.count(count) != 0) {
		state.counters["time_vs_std"] = seconds / s_standardSeconds[count];
	}
	translation.Clear();
}

}

BENCHMARK(BM_UnorderedMapTextLookup)->Arg(50)->Arg(1000)->Arg(5000);
BENCHMARK(BM_TranslationLookup)->Arg(50)->Arg(1000)->Arg(5000);

} // namespace TranslationBench
