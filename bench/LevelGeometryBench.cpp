// The level geometry reader against a plain pass over the same bytes: a
// generated level of 64 groups and 100,000 triangles, read whole (groups,
// vertices, index runs, texture-coordinate correction, tables) versus
// summing its 16-bit words. Goal: the reader within 4x of the plain pass.
#include "game/level/zoxMorvaneMXV.h"

#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace LevelGeometryBench {

namespace {

const std::vector<uint8_t>& GeneratedBytes() {
	static const std::vector<uint8_t> bytes = levelbuild::WriteMXV(levelbuild::GeneratedLevel(64, 100000)).bytes;
	return bytes;
}

void BM_LevelGeometryRead(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = GeneratedBytes();
	static zoxStaticArray<zoxArray<uint16_t>> sequences;
	for (auto _ : state) {
		mxvContents_s contents;
		zoxStr error;
		const mxvResult_e result = zoxMorvaneMXV::Read(bytes.data(), bytes.size(), "levels/bench/bench.mxv",
			zoxStr("bench"), nullptr, &sequences, contents, error);
		if (result != MXV_OK) {
			state.SkipWithError(error.c_str());
			return;
		}
		benchmark::DoNotOptimize(contents.groups.Data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LevelGeometryRead)->Unit(benchmark::kMillisecond);

// The reference: one pass assembling every little-endian 16-bit word.
void BM_LevelGeometryPlainPass(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = GeneratedBytes();
	for (auto _ : state) {
		uint32_t sum = 0;
		for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
			sum += static_cast<uint32_t>(bytes[i] | (bytes[i + 1] << 8));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LevelGeometryPlainPass)->Unit(benchmark::kMillisecond);

}

} // namespace LevelGeometryBench
