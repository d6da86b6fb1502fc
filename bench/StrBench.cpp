#include "framework/zoxStr.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace StrBench {

namespace {

// Keys shaped like the engine's: console variables, file paths, definition names.
const std::vector<std::string>& Keys() {
	static const std::vector<std::string> keys = [] {
		std::vector<std::string> made;
		for (int i = 0; i < 1024; ++i) {
			made.push_back("textures/level_" + std::to_string(i % 37) + "/wall_panel_" + std::to_string(i) + ".tga");
			made.push_back("r_setting" + std::to_string(i));
		}
		return made;
	}();
	return keys;
}

void StrHash(benchmark::State& state) {
	const auto& keys = Keys();
	size_t bytes = 0;
	for (const auto& key : keys) {
		bytes += key.size();
	}
	for (auto _ : state) {
		uint32_t sum = 0;
		for (const auto& key : keys) {
			sum += zoxStr::Hash(key.c_str());
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(StrHash);

void StrHashNoCase(benchmark::State& state) {
	const auto& keys = Keys();
	size_t bytes = 0;
	for (const auto& key : keys) {
		bytes += key.size();
	}
	for (auto _ : state) {
		uint32_t sum = 0;
		for (const auto& key : keys) {
			sum += zoxStr::HashNoCase(key.c_str());
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(StrHashNoCase);

// Reference: the standard library's hash over the same keys.
void StdHashStringView(benchmark::State& state) {
	const auto& keys = Keys();
	size_t bytes = 0;
	for (const auto& key : keys) {
		bytes += key.size();
	}
	const std::hash<std::string_view> hasher;
	for (auto _ : state) {
		size_t sum = 0;
		for (const auto& key : keys) {
			sum += hasher(std::string_view(key));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(StdHashStringView);

// Appending short words one by one, 256 to 8,192 of them (texts that stay
// below the C heap's threshold for mapping blocks of their own): the reference
// (std::string's appends) runs first at each count, and the engine's run
// reports time_vs_std, its time over the reference's. The fitted complexity
// ("BigO" rows) shows whether the cost grows linearly with the count.
std::map<int64_t, double> s_stdAppendSeconds;

void StdStringAppendGrowth(benchmark::State& state) {
	const int words = int(state.range(0));
	s_stdAppendSeconds[words] = TimePasses(state, [&] {
		std::string s;
		for (int i = 0; i < words; ++i) {
			s.append("word ");
		}
		benchmark::DoNotOptimize(s.c_str());
	});
	state.SetComplexityN(words);
}
BENCHMARK(StdStringAppendGrowth)->RangeMultiplier(2)->Range(256, 8192)->Complexity(benchmark::oAuto);

void StrAppendGrowth(benchmark::State& state) {
	const int words = int(state.range(0));
	const double seconds = TimePasses(state, [&] {
		zoxStr s;
		for (int i = 0; i < words; ++i) {
			s.Concat("word ");
		}
		benchmark::DoNotOptimize(s.c_str());
	});
	state.SetComplexityN(words);
	if (s_stdAppendSeconds.count(words) != 0) {
		state.counters["time_vs_std"] = seconds / s_stdAppendSeconds[words];
	}
}
BENCHMARK(StrAppendGrowth)->RangeMultiplier(2)->Range(256, 8192)->Complexity(benchmark::oAuto);

// The same appends through the operator, the engine's usual way of writing them.
void StrAppendOperatorGrowth(benchmark::State& state) {
	const int words = int(state.range(0));
	const double seconds = TimePasses(state, [&] {
		zoxStr s;
		for (int i = 0; i < words; ++i) {
			s += "word ";
		}
		benchmark::DoNotOptimize(s.c_str());
	});
	state.SetComplexityN(words);
	if (s_stdAppendSeconds.count(words) != 0) {
		state.counters["time_vs_std"] = seconds / s_stdAppendSeconds[words];
	}
}
BENCHMARK(StrAppendOperatorGrowth)->RangeMultiplier(2)->Range(256, 8192)->Complexity(benchmark::oAuto);

}

} // namespace StrBench
