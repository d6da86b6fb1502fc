// Reading every entry of a 100 MiB deflated archive of 5,000 files through the
// virtual file system against two plain readers of the same entries, each
// reading the compressed bytes from the same file into a fresh buffer: one
// inflating with zlib's streaming inflate, one inflating with libdeflate in
// one call and checking the entry's CRC-32 as any archive reader must. The
// archive is written at start into a temporary folder, removed again when the
// program ends. The file system's run reports ratio_vs_zlib, its mean time
// per pass over the mean of zlib reader passes, and speed_vs_libdeflate, the
// libdeflate reader's mean time over its own (1.0: as fast as that reader);
// the reference passes run alternately with its own.
#include "core/zoxCvar.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"
#include "support/ZipBuilder.h"
#include "KeptBasePath.h"
#include "ScopedFolder.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace PakFileBench {

namespace {

constexpr size_t kEntrySize = 20u << 10;
constexpr size_t kEntryCount = 5000; // 100 MiB

// Keeps the file system's start-up messages out of the benchmark's table.
class quietApp_t : public zoxPlatformApp {
public:
	void LowLevelPrint(const char* text) override {}
};

struct fixture_s {
	std::unique_ptr<scopedFolder_t> folder;
	std::string path;
	std::vector<std::string> names;
	// Where each entry's compressed data starts, and its sizes.
	std::vector<uint64_t> dataOffsets;
	std::vector<uint64_t> compressedSizes;
	std::vector<uint64_t> sizes;
	std::vector<uint32_t> crcs;
	uint64_t totalBytes = 0;
};

// Text of words with some repetition: deflates to about a third, like game data.
std::string EntryText(size_t index) {
	std::string text;
	text.reserve(kEntrySize);
	uint32_t state = static_cast<uint32_t>(index) * 2654435761u + 1;
	while (text.size() < kEntrySize) {
		state = state * 1664525u + 1013904223u;
		const uint32_t word = state >> 20;
		text += "key_" + std::to_string(word % 512) + " value" + std::to_string(word % 97);
		text += (state & 0x10) ? '\n' : ' ';
	}
	text.resize(kEntrySize);
	return text;
}

// One pass of the reference: read each entry's compressed bytes from the file
// and inflate them raw into a fresh buffer, as a plain zlib reader would.
uint64_t ReferencePass(const fixture_s& fixture) {
	std::FILE* file = std::fopen(fixture.path.c_str(), "rb");
	if (!file) {
		std::abort();
	}
	uint64_t produced = 0;
	std::vector<uint8_t> input;
	for (size_t i = 0; i < fixture.names.size(); ++i) {
		input.resize(fixture.compressedSizes[i]);
		if (std::fseek(file, static_cast<long>(fixture.dataOffsets[i]), SEEK_SET) != 0 ||
			std::fread(input.data(), 1, input.size(), file) != input.size()) {
			std::abort();
		}
		uint8_t* output = static_cast<uint8_t*>(std::malloc(fixture.sizes[i] + 1));
		z_stream stream{};
		inflateInit2(&stream, -MAX_WBITS);
		stream.next_in = input.data();
		stream.avail_in = static_cast<uInt>(input.size());
		stream.next_out = output;
		stream.avail_out = static_cast<uInt>(fixture.sizes[i]);
		if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
			std::abort();
		}
		produced += stream.total_out;
		inflateEnd(&stream);
		output[fixture.sizes[i]] = 0;
		benchmark::DoNotOptimize(output);
		std::free(output);
	}
	std::fclose(file);
	return produced;
}

// One pass of the libdeflate reader: the same reads, one inflate call per
// entry, and the CRC-32 of what came out checked against the archive's.
uint64_t LibdeflatePass(const fixture_s& fixture) {
	std::FILE* file = std::fopen(fixture.path.c_str(), "rb");
	if (!file) {
		std::abort();
	}
	static libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
	uint64_t produced = 0;
	std::vector<uint8_t> input;
	for (size_t i = 0; i < fixture.names.size(); ++i) {
		input.resize(fixture.compressedSizes[i]);
		if (std::fseek(file, static_cast<long>(fixture.dataOffsets[i]), SEEK_SET) != 0 ||
			std::fread(input.data(), 1, input.size(), file) != input.size()) {
			std::abort();
		}
		uint8_t* output = static_cast<uint8_t*>(std::malloc(fixture.sizes[i] + 1));
		if (libdeflate_deflate_decompress(decompressor, input.data(), input.size(), output, fixture.sizes[i],
				nullptr) != LIBDEFLATE_SUCCESS ||
			libdeflate_crc32(0, output, fixture.sizes[i]) != fixture.crcs[i]) {
			std::abort();
		}
		produced += fixture.sizes[i];
		output[fixture.sizes[i]] = 0;
		benchmark::DoNotOptimize(output);
		std::free(output);
	}
	std::fclose(file);
	return produced;
}

const fixture_s& Fixture() {
	static const fixture_s fixture = [] {
		fixture_s made;
		made.folder = std::make_unique<scopedFolder_t>(
			std::filesystem::temp_directory_path() / ("zoxPakFileBench_" + std::to_string(::getpid())));
		made.path = (made.folder->Path() / "bench.zpf").string();
		ZipBuilder zip;
		for (size_t i = 0; i < kEntryCount; ++i) {
			char name[64];
			std::snprintf(name, sizeof(name), "data/entry%04zu.txt", i);
			zip.Add(name, EntryText(i), 8);
			made.names.emplace_back(name);
		}
		const std::vector<uint8_t> bytes = zip.Build();
		zip.WriteTo(made.path);
		// Local headers hold the offsets of the data: 30 bytes, the name, no extra field.
		for (size_t i = 0; i < kEntryCount; ++i) {
			const uint8_t* central = bytes.data() + zip.centralPositions[i];
			const auto read32 = [](const uint8_t* p) {
				return static_cast<uint64_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
			};
			made.crcs.push_back(static_cast<uint32_t>(read32(central + 16)));
			made.compressedSizes.push_back(read32(central + 20));
			made.sizes.push_back(read32(central + 24));
			made.dataOffsets.push_back(read32(central + 42) + 30 + made.names[i].size());
			made.totalBytes += made.sizes.back();
		}
		return made;
	}();
	return fixture;
}

void BM_ReadAllEntries_zlibDirect(benchmark::State& state) {
	const fixture_s& fixture = Fixture();
	for (auto _ : state) {
		benchmark::DoNotOptimize(ReferencePass(fixture));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.totalBytes));
}
BENCHMARK(BM_ReadAllEntries_zlibDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllEntries_libdeflateDirect(benchmark::State& state) {
	const fixture_s& fixture = Fixture();
	for (auto _ : state) {
		benchmark::DoNotOptimize(LibdeflatePass(fixture));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.totalBytes));
}
BENCHMARK(BM_ReadAllEntries_libdeflateDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 0 reads the archive from its file, 1 from memory (sys_zpfram).
void BM_ReadAllEntries_zoxPakFile(benchmark::State& state) {
	const fixture_s& fixture = Fixture();
	quietApp_t app;
	zoxPlatformApp* previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	const keptBasePath_t basePath;
	zoxPakFileLocal files;
	files.Init();
	files.LoadZipFile(fixture.path.c_str(), false);
	if (state.range(0) == 1) {
		sys_zpfram.Force("1");
		files.LoadToRAM();
		sys_zpfram.Force("0");
	}

	// Each pass of the file system is followed, off the clock, by one pass of
	// the reference, so both means cover the same stretch of the run.
	double seconds = 0.0;
	double referenceSeconds = 0.0;
	double libdeflateSeconds = 0.0;
	for (auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		for (const std::string& name : fixture.names) {
			uint8_t* buffer = nullptr;
			const uint64_t size = files.OpenFile(name.c_str(), &buffer, hb_static);
			if (size == zoxPakFile::nosize) {
				state.SkipWithError("an entry could not be read");
				break;
			}
			benchmark::DoNotOptimize(buffer);
			zoxFree(buffer);
		}
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.PauseTiming();
		const auto referenceStart = std::chrono::steady_clock::now();
		ReferencePass(fixture);
		referenceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - referenceStart).count();
		const auto libdeflateStart = std::chrono::steady_clock::now();
		LibdeflatePass(fixture);
		libdeflateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - libdeflateStart).count();
		state.ResumeTiming();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.totalBytes));
	if (referenceSeconds > 0.0) {
		state.counters["ratio_vs_zlib"] = seconds / referenceSeconds;
	}
	if (seconds > 0.0) {
		state.counters["speed_vs_libdeflate"] = libdeflateSeconds / seconds;
	}
	files.Shutdown();
	zoxPlatform::cApp = previous;
}
BENCHMARK(BM_ReadAllEntries_zoxPakFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}

} // namespace PakFileBench
