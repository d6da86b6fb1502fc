// The engine's own checksums against zlib and OpenSSL over the same 1 MiB
// buffer; compare the bytes-per-second columns of each pair.
#include "framework/zoxCRC.h"
#include "framework/zoxHashData.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr size_t kBufferSize = 1u << 20;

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

void BM_CRC32_zoxCRCMem32(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	for (auto _ : state) {
		benchmark::DoNotOptimize(zoxCRC::Mem32(buffer.data(), buffer.size(), 0));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}
BENCHMARK(BM_CRC32_zoxCRCMem32);

void BM_CRC32_zlib(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	for (auto _ : state) {
		benchmark::DoNotOptimize(crc32(0, buffer.data(), static_cast<uInt>(buffer.size())));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}
BENCHMARK(BM_CRC32_zlib);

void HashWithEngine(benchmark::State& state, zoxHashData::hashtype_e type) {
	const std::vector<uint8_t>& buffer = Buffer();
	for (auto _ : state) {
		zoxHashData hash(type, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
		benchmark::DoNotOptimize(hash.m_dwDigest);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void HashWithOpenSSL(benchmark::State& state, const EVP_MD* md) {
	const std::vector<uint8_t>& buffer = Buffer();
	uint8_t digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	for (auto _ : state) {
		EVP_Digest(buffer.data(), buffer.size(), digest, &length, md, nullptr);
		benchmark::DoNotOptimize(digest);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_CRC32_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_CRC32); }
BENCHMARK(BM_CRC32_zoxHashData);

void BM_Adler32_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_ADLER32); }
BENCHMARK(BM_Adler32_zoxHashData);

void BM_Adler32_zlib(benchmark::State& state) {
	const std::vector<uint8_t>& buffer = Buffer();
	for (auto _ : state) {
		benchmark::DoNotOptimize(adler32(1, buffer.data(), static_cast<uInt>(buffer.size())));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}
BENCHMARK(BM_Adler32_zlib);

void BM_MD5_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_MD5); }
BENCHMARK(BM_MD5_zoxHashData);

void BM_MD5_OpenSSL(benchmark::State& state) { HashWithOpenSSL(state, EVP_md5()); }
BENCHMARK(BM_MD5_OpenSSL);

void BM_SHA1_zoxHashData(benchmark::State& state) { HashWithEngine(state, zoxHashData::HASH_SHA1); }
BENCHMARK(BM_SHA1_zoxHashData);

void BM_SHA1_OpenSSL(benchmark::State& state) { HashWithOpenSSL(state, EVP_sha1()); }
BENCHMARK(BM_SHA1_OpenSSL);

}
