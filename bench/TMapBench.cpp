// Insertion and lookup of text keys: the engine's chained map (zoxStr keys,
// the 65599 text hash, head insertion, prime-sized growth) against the standard
// unordered map over std::string. Both are built from the same key texts, and
// lookups probe every key once in a shuffled order, half hits and half misses.
// The standard map's lookups run first; the engine's report time_vs_std, their
// time per probe over the standard map's at the same size in the same run.
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TMapBench {

namespace {

// "<prefix>/entity_<n>_def"
std::vector<std::string> MakeKeys(int count, const std::string& prefix) {
	return NumberedKeys(count, {(prefix + "/entity_").c_str()}, "_def");
}

// The probes: every stored key and as many absent ones, shuffled.
std::vector<std::string> MakeProbes(int count) {
	std::vector<std::string> probes = MakeKeys(count, "defs");
	const std::vector<std::string> missing = MakeKeys(count, "misc");
	probes.insert(probes.end(), missing.begin(), missing.end());
	return Shuffled(std::move(probes));
}

// Seconds per pass of the standard map's lookups, by key count.
std::map<int64_t, double> s_standardLookupSeconds;

void BM_TMapInsert(benchmark::State& state) {
	const int count = int(state.range(0));
	std::vector<zoxStr> keys;
	for (const std::string& key : MakeKeys(count, "defs")) {
		keys.emplace_back(key.c_str());
	}
	for (auto _ : state) {
		zoxTMap<int, zoxStr> map;
		for (int i = 0; i < count; i++) {
			map.Add(keys[i], i);
		}
		benchmark::DoNotOptimize(map.Count());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_UnorderedMapInsert(benchmark::State& state) {
	const int count = int(state.range(0));
	const std::vector<std::string> keys = MakeKeys(count, "defs");
	for (auto _ : state) {
		std::unordered_map<std::string, int> map;
		for (int i = 0; i < count; i++) {
			map.emplace(keys[i], i);
		}
		benchmark::DoNotOptimize(map.size());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_TMapLookup(benchmark::State& state) {
	const int count = int(state.range(0));
	zoxTMap<int, zoxStr> map;
	const std::vector<std::string> keys = MakeKeys(count, "defs");
	for (int i = 0; i < count; i++) {
		map.Add(zoxStr(keys[i].c_str()), i);
	}
	std::vector<zoxStr> probes;
	for (const std::string& probe : MakeProbes(count)) {
		probes.emplace_back(probe.c_str());
	}
	const double seconds = TimePasses(state, [&] {
		int found = 0;
		for (const zoxStr& probe : probes) {
			found += map.Find(probe) != nullptr;
		}
		benchmark::DoNotOptimize(found);
	});
	state.SetItemsProcessed(state.iterations() * int64_t(probes.size()));
	if (s_standardLookupSeconds.count(count) != 0) {
		state.counters["time_vs_std"] = seconds / s_standardLookupSeconds[count];
	}
}

void BM_UnorderedMapLookup(benchmark::State& state) {
	const int count = int(state.range(0));
	std::unordered_map<std::string, int> map;
	const std::vector<std::string> keys = MakeKeys(count, "defs");
	for (int i = 0; i < count; i++) {
		map.emplace(keys[i], i);
	}
	const std::vector<std::string> probes = MakeProbes(count);
	s_standardLookupSeconds[count] = TimePasses(state, [&] {
		int found = 0;
		for (const std::string& probe : probes) {
			found += map.find(probe) != map.end();
		}
		benchmark::DoNotOptimize(found);
	});
	state.SetItemsProcessed(state.iterations() * int64_t(probes.size()));
}

}

namespace {

// 40 keys to a million: past 73,738 keys the table used to stop growing.
void MapSizes(benchmark::internal::Benchmark* bench) {
	for (int count : {40, 1000, 50000, 500000, 1000000}) {
		bench->Arg(count);
	}
}

}

BENCHMARK(BM_TMapInsert)->Apply(MapSizes);
BENCHMARK(BM_UnorderedMapInsert)->Apply(MapSizes);
BENCHMARK(BM_UnorderedMapLookup)->Apply(MapSizes);
BENCHMARK(BM_TMapLookup)->Apply(MapSizes);

} // namespace TMapBench
