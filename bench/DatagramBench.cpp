// One datagram's whole way against zlib on the same payload: the session
// compresses the payload (type 10), checksums and scrambles it, then the
// receiver unscrambles, checks and inflates it; the reference is zlib's
// crc32 plus compress() of the same bytes. Each pass handles DATAGRAMS
// payloads of a per-tick size, half numbers that repeat, half that do not.
// compress() sets up and frees a whole deflate state per call, which the
// session does not, so a second reference keeps one zlib stream and only
// resets it: the session's run reports speed_vs_reference against that
// stricter one (its time over the session's: 1.0 is as fast, the aim is at
// least 1/1.3). A payload that does not come back whole is reported as an
// error.
#include "network/zoxNetworkDatagram.h"
#include "network/zoxPacket.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace DatagramBench {

namespace {

namespace datagram = zoxNetworkDatagram;

constexpr int DATAGRAMS = 1000;
constexpr int PAYLOAD = 900;
constexpr uint32_t KEY = 0x6A09E667;

double& ReferenceSeconds() {
	static double seconds = 0.0;
	return seconds;
}

std::vector<uint8_t> Payload() {
	std::vector<uint8_t> bytes(PAYLOAD);
	uint32_t state = 0x9E3779B9;
	for (int i = 0; i < PAYLOAD; ++i) {
		state = state * 1664525u + 1013904223u;
		bytes[static_cast<size_t>(i)] = i % 8 < 4 ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(state >> 24);
	}
	bytes[0] = 7;
	return bytes;
}

template <typename Body>
void Measure(benchmark::State& state, bool isReference, Body body) {
	const double seconds = TimePasses(state, body);
	if (isReference) {
		ReferenceSeconds() = seconds;
	} else if (ReferenceSeconds() > 0.0) {
		state.counters["speed_vs_reference"] = ReferenceSeconds() / seconds;
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * DATAGRAMS);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * DATAGRAMS * PAYLOAD);
}

void BM_Datagram_ZlibCrc32Compress(benchmark::State& state) {
	const std::vector<uint8_t> payload = Payload();
	std::vector<uint8_t> out(compressBound(PAYLOAD) + 4);
	uLong total = 0;
	Measure(state, true, [&] {
		for (int i = 0; i < DATAGRAMS; ++i) {
			total += crc32(0L, payload.data(), PAYLOAD);
			uLongf size = static_cast<uLongf>(out.size() - 4);
			compress(out.data() + 4, &size, payload.data(), PAYLOAD);
			total += size;
		}
		benchmark::DoNotOptimize(total);
	});
}
BENCHMARK(BM_Datagram_ZlibCrc32Compress)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Datagram_ZlibCrc32DeflateReused(benchmark::State& state) {
	const std::vector<uint8_t> payload = Payload();
	std::vector<uint8_t> out(compressBound(PAYLOAD) + 4);
	z_stream stream{};
	deflateInit(&stream, Z_DEFAULT_COMPRESSION);
	uLong total = 0;
	Measure(state, true, [&] {
		for (int i = 0; i < DATAGRAMS; ++i) {
			total += crc32(0L, payload.data(), PAYLOAD);
			deflateReset(&stream);
			stream.next_in = const_cast<Bytef*>(payload.data());
			stream.avail_in = PAYLOAD;
			stream.next_out = out.data() + 4;
			stream.avail_out = static_cast<uInt>(out.size() - 4);
			deflate(&stream, Z_FINISH);
			total += stream.total_out;
		}
		benchmark::DoNotOptimize(total);
	});
	deflateEnd(&stream);
}
BENCHMARK(BM_Datagram_ZlibCrc32DeflateReused)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Datagram_EncodeDecode(benchmark::State& state) {
	const std::vector<uint8_t> payload = Payload();
	zoxPacket message(datagram::MAX_PAYLOAD);
	zoxPacket received(datagram::MAX_PAYLOAD);
	zoxPacket scratch(datagram::MAX_PAYLOAD);
	uint8_t wire[datagram::MAX_SIZE];
	int64_t wrong = 0;
	Measure(state, false, [&] {
		for (int i = 0; i < DATAGRAMS; ++i) {
			message.CopyFrom(payload.data(), PAYLOAD);
			message.Compress(datagram::TYPE_COMPRESSED);
			const int32_t length = datagram::Encode(message.Data(), message.Length(), KEY, wire);
			if (datagram::Read(wire, length, KEY, received, scratch) != datagram::RESULT_OK ||
				received.Length() != PAYLOAD) {
				++wrong;
			}
		}
		benchmark::DoNotOptimize(received);
	});
	if (wrong > 0 || std::memcmp(received.Data(), payload.data(), PAYLOAD) != 0) {
		state.SkipWithError("a payload did not come back whole");
	}
}
BENCHMARK(BM_Datagram_EncodeDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

}

}
