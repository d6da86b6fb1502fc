#pragma once
// What the benchmarks share: passes timed by the thread's processor time, so
// that a busy machine does not skew the ratio of the engine's time to its
// reference's; and, for the lookups, key texts made by number and one fixed
// shuffled order, so that both sides probe the same keys in the same order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

// count texts "<prefix><i * 7919><suffix>", the prefixes taken in turn.
inline std::vector<std::string> NumberedKeys(int count, std::initializer_list<const char*> prefixes,
	const char* suffix) {
	const std::vector<const char*> heads(prefixes);
	std::vector<std::string> keys;
	keys.reserve(count);
	for (int i = 0; i < count; i++) {
		keys.push_back(heads[i % heads.size()] + std::to_string(i * 7919) + suffix);
	}
	return keys;
}

// The same order in every run and for both sides of a comparison.
inline std::vector<std::string> Shuffled(std::vector<std::string> keys) {
	std::shuffle(keys.begin(), keys.end(), std::mt19937(1234));
	return keys;
}

// The thread's processor time: other programs taking the processor meanwhile
// do not count.
inline double ThreadSeconds() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The ratio of two sides' fastest passes; when a pass was too short for the
// thread clock to move (a loaded machine's coarse accounting), the ratio of
// their totals instead. Not a number when neither can be timed.
inline double FastestRatio(double fastest, double fastestReference, double total, double totalReference) {
	if (fastestReference > 0.0 && fastest > 0.0) {
		return fastest / fastestReference;
	}
	return totalReference > 0.0 ? total / totalReference : std::numeric_limits<double>::quiet_NaN();
}

// Runs body once per iteration; the processor seconds per pass.
template <typename Body>
double TimePasses(benchmark::State& state, Body body) {
	const double start = ThreadSeconds();
	for (auto _ : state) {
		body();
	}
	return (ThreadSeconds() - start) / static_cast<double>(state.iterations());
}

// Heap allocations (malloc family and operator new) counted by the wrapper in
// GameTickBench.cpp: Begin starts counting (-1 when the wrapper sees nothing),
// End stops and answers the count since Begin.
int64_t zoxBenchAllocationsBegin();
int64_t zoxBenchAllocationsEnd();
