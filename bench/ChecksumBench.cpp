// The engine's own checksums against zlib, libdeflate and OpenSSL over the
// same 1 MiB buffer. Each reference runs first; the engine's run then reports
// speed_vs_reference, its bytes per second over the reference's (zlib's for
// CRC-32 and Adler-32), and for those two speed_vs_libdeflate too, measured
// in the same run (1.0 is the reference's speed).
#include "framework/zoxCRC.h"
#include "framework/zoxHashData.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ChecksumBench {

namespace {

constexpr size_t kBufferSize = 1u << 20;

const std::vector<uint8_t>& Buffer();

// Seconds per pass of each reference, by name.
std::map<std::string, double>& ReferenceSeconds() {
	static std::map<std::string, double> seconds;
	return seconds;
}

// Runs body once per iteration, timed by the thread's processor time. A
// reference stores its time per pass; an engine run reports its speed
// against it.
template <typename Body>
void Measure(benchmark::State& state, const char* reference, bool isReference, Body body) {
	const double seconds = TimePasses(state, body);
	if (isReference) {
		ReferenceSeconds()[reference] = seconds;
	} else {
		if (ReferenceSeconds().count(reference) != 0) {
			state.counters["speed_vs_reference"] = ReferenceSeconds()[reference] / seconds;
		}
		const std::string fastest = std::string(reference) + "/libdeflate";
		if (ReferenceSeconds().count(fastest) != 0) {
			state.counters["speed_vs_libdeflate"] = ReferenceSeconds()[fastest] / seconds;
		}
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Buffer().size()));
}

const std::vector<uint8_t>& Buffer() {
	static const std::vector<uint8_t> buffer = [] {
		std::mt19937 generator(1234);
		std::vector<uint8_t> bytes(kBufferSize);
		for (uint8_t& b : bytes) {
			b = static_cast<uint8_t>(generator());
		}
		return bytes;
	}();
	return buffer;
}

void BM_CRC32_zlib(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	Measure(state, "crc32", true,
		[&] { benchmark::DoNotOptimize(crc32(0, buffer.data(), static_cast<uInt>(buffer.size()))); });
}
BENCHMARK(BM_CRC32_zlib);

void BM_CRC32_libdeflate(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	Measure(state, "crc32/libdeflate", true,
		[&] { benchmark::DoNotOptimize(libdeflate_crc32(0, buffer.data(), buffer.size())); });
}
BENCHMARK(BM_CRC32_libdeflate);

void BM_CRC32_zoxCRCMem32(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	Measure(state, "crc32", false, [&] { benchmark::DoNotOptimize(zoxCRC::Mem32(buffer.data(), buffer.size(), 0)); });
}
BENCHMARK(BM_CRC32_zoxCRCMem32);

void HashWithEngine(benchmark::State& state, zoxHashData::hashtype_e type, const char* reference) {
	const std::vector<uint8_t>& buffer = Buffer();
	Measure(state, reference, false, [&] {
		zoxHashData hash(type, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
		benchmark::DoNotOptimize(hash.m_dwDigest);
	});
}

void HashWithOpenSSL(benchmark::State& state, const EVP_MD* md, const char* reference) {
	const std::vector<uint8_t>& buffer = Buffer();
	uint8_t digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	Measure(state, reference, true, [&] {
		EVP_Digest(buffer.data(), buffer.size(), digest, &length, md, nullptr);
		benchmark::DoNotOptimize(digest);
	});
}

void BM_CRC32_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_CRC32, "crc32"); }
BENCHMARK(BM_CRC32_zoxHashData);

void BM_Adler32_zlib(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	Measure(state, "adler32", true,
		[&] { benchmark::DoNotOptimize(adler32(1, buffer.data(), static_cast<uInt>(buffer.size()))); });
}
BENCHMARK(BM_Adler32_zlib);

void BM_Adler32_libdeflate(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	Measure(state, "adler32/libdeflate", true,
		[&] { benchmark::DoNotOptimize(libdeflate_adler32(1, buffer.data(), buffer.size())); });
}
BENCHMARK(BM_Adler32_libdeflate);

void BM_Adler32_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_ADLER32, "adler32"); }
BENCHMARK(BM_Adler32_zoxHashData);

void BM_MD5_OpenSSL(benchmark::State& state) { HashWithOpenSSL(state, EVP_md5(), "md5"); }
BENCHMARK(BM_MD5_OpenSSL);

void BM_MD5_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_MD5, "md5"); }
BENCHMARK(BM_MD5_zoxHashData);

void BM_SHA1_OpenSSL(benchmark::State& state) { HashWithOpenSSL(state, EVP_sha1(), "sha1"); }
BENCHMARK(BM_SHA1_OpenSSL);

void BM_SHA1_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_SHA1, "sha1"); }
BENCHMARK(BM_SHA1_zoxHashData);

}

} // namespace ChecksumBench
