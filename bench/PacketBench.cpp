// The network packet against hand-written code over the same bytes: a full
// 1196-byte snapshot of mixed fields (the server's per-tick input datagram:
// tick, level name, 24 players' index, buttons, axes, position, group,
// rotation, then four team numbers) written and read back, against a plain
// big-endian writer and reader over an array; and the packet's compression
// against zlib's own compress() of the same bytes (the packet keeps its
// zlib stream between calls; compress() sets one up each time). Each reference runs
// first; the packet's run reports speed_vs_reference (the reference's time
// over its own: 1.0 is as fast). A snapshot that reads back different
// values, or a size other than 1196, is reported as an error.
#include "framework/zoxStr.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "network/zoxPacket.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace PacketBench {

namespace {

// Follows from the values MakeSnapshot picks: 4 bytes of tick, 6 of level (length byte and five
// letters), 24 players of 49 bytes, and 10 for the five goals, so 4 + 6 + 1176 + 10 = 1196. A
// player is 1 + 2 + 16 + 12 + 2 + 16, with buttons and group taking two varint bytes each. Other
// values there can change the size and fail the checks.
constexpr int32_t SNAPSHOT_SIZE = 1196;
constexpr int32_t PLAYERS = 24;

struct player_s {
	uint8_t index;
	uint16_t buttons;
	float axes[4];
	float position[3];
	uint16_t group;
	float rotation[4];
};

struct snapshot_s {
	int32_t tick;
	// Room for five letters and the closing zero; both readers write the zero too, so a longer
	// name needs a larger array.
	char level[6];
	player_s players[PLAYERS];
	int16_t goals[5];
};

snapshot_s MakeSnapshot() {
	snapshot_s s{};
	s.tick = 123456;
	std::memcpy(s.level, "alpha", 6);
	for (int32_t i = 0; i < PLAYERS; ++i) {
		player_s& p = s.players[i];
		p.index = static_cast<uint8_t>(i);
		// i * 37 is at most 851, below 0x0400, so the OR acts as an addition and buttons runs from
		// 1024 to 1875: always two varint bytes.
		p.buttons = static_cast<uint16_t>(0x0400 | (i * 37));
		p.axes[0] = 0.01f * static_cast<float>(i);
		p.axes[1] = -0.02f;
		p.axes[2] = 1.0f;
		p.axes[3] = 0.0f;
		p.position[0] = 1536.25f + static_cast<float>(i) * 3.5f;
		p.position[1] = -812.5f;
		p.position[2] = 96.0f + static_cast<float>(i);
		// 200 to 223 is above 127, so the group also takes two varint bytes for each player.
		p.group = static_cast<uint16_t>(200 + i);
		p.rotation[0] = 0.0f;
		p.rotation[1] = 0.0f;
		p.rotation[2] = 0.38268343f;
		p.rotation[3] = 0.92387953f;
	}
	for (int16_t& goal : s.goals) {
		goal = -1;
	}
	return s;
}

// Shared by the benchmarks of a pair: the reference stores its time under a name and the packet's
// run looks up the same name.
std::map<std::string, double>& ReferenceSeconds() {
	static std::map<std::string, double> seconds;
	return seconds;
}

template <typename Body>
void Measure(benchmark::State& state, const char* name, bool isReference, Body body) {
	const double seconds = TimePasses(state, body);
	if (isReference) {
		// The library may call a benchmark several times while it settles on an iteration count;
		// the last call's time is the one that stays.
		ReferenceSeconds()[name] = seconds;
	} else if (ReferenceSeconds().count(name) != 0) {
		// Without a stored reference, as when a filter leaves it out, the counter is omitted. The
		// count() test also keeps operator[] from inserting a zero time.
		state.counters["speed_vs_reference"] = ReferenceSeconds()[name] / seconds;
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SNAPSHOT_SIZE);
}

int32_t WritePlain(const snapshot_s& s, uint8_t* bytes);

// Field for field, through their wire bytes (padding left out).
bool Same(const snapshot_s& a, const snapshot_s& b) {
	// The spare 64 bytes cover values that read back wrong: buttons and group can each grow from
	// two varint bytes to three, 48 bytes more over 24 players.
	uint8_t first[SNAPSHOT_SIZE + 64];
	uint8_t second[SNAPSHOT_SIZE + 64];
	const int32_t size = WritePlain(a, first);
	// Floats are compared by their bits, so 0.0 and -0.0 count as different.
	return size == WritePlain(b, second) && std::memcmp(first, second, static_cast<size_t>(size)) == 0;
}

// The reference: big-endian by hand over a plain array, no bounds.
struct plainWriter_s {
	uint8_t* at;
	void U8(uint8_t v) { *at++ = v; }
	void U16(uint16_t v) {
		at[0] = static_cast<uint8_t>(v >> 8);
		at[1] = static_cast<uint8_t>(v);
		at += 2;
	}
	void U32(uint32_t v) {
		at[0] = static_cast<uint8_t>(v >> 24);
		at[1] = static_cast<uint8_t>(v >> 16);
		at[2] = static_cast<uint8_t>(v >> 8);
		at[3] = static_cast<uint8_t>(v);
		at += 4;
	}
	// Copies the bit pattern rather than converting the value: 1.0f is 0x3F800000 and goes out as
	// 3F 80 00 00.
	void F32(float f) {
		uint32_t v;
		std::memcpy(&v, &f, 4);
		U32(v);
	}
	// Seven bits a byte, lowest first, with the high bit set while more follow. 1061 becomes A5
	// 08: 1061 & 0x7f is 0x25, plus 0x80, then 1061 >> 7 is 8.
	void Varint(uint64_t v) {
		while (v > 0x7f) {
			*at++ = static_cast<uint8_t>((v & 0x7f) | 0x80);
			v >>= 7;
		}
		*at++ = static_cast<uint8_t>(v);
	}
	// The length goes first as a varint and the closing zero is not written, so "alpha" takes six
	// bytes.
	void Text(const char* text) {
		const size_t n = std::strlen(text);
		Varint(n);
		std::memcpy(at, text, n);
		at += n;
	}
};

struct plainReader_s {
	const uint8_t* at;
	uint8_t U8() { return *at++; }
	uint16_t U16() {
		const uint16_t v = static_cast<uint16_t>((at[0] << 8) | at[1]);
		at += 2;
		return v;
	}
	uint32_t U32() {
		// The bytes are widened to unsigned before shifting, since a top byte of 0x80 or more
		// shifted by 24 would not fit a signed int.
		const uint32_t v = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
		at += 4;
		return v;
	}
	float F32() {
		const uint32_t v = U32();
		float f;
		std::memcpy(&f, &v, 4);
		return f;
	}
	uint64_t Varint() {
		uint64_t v = 0;
		// Ends at the first byte without the high bit: A5 08 gives 0x25, then 8 << 7, together
		// 1061.
		for (int shift = 0;; shift += 7) {
			const uint8_t b = *at++;
			v |= static_cast<uint64_t>(b & 0x7f) << shift;
			if (!(b & 0x80)) {
				return v;
			}
		}
	}
	// The caller's array must hold the text and one more byte for the zero added here.
	void Text(char* out) {
		const size_t n = static_cast<size_t>(Varint());
		std::memcpy(out, at, n);
		out[n] = 0;
		at += n;
	}
};

int32_t WritePlain(const snapshot_s& s, uint8_t* bytes) {
	plainWriter_s w{bytes};
	w.U32(static_cast<uint32_t>(s.tick));
	w.Text(s.level);
	for (const player_s& p : s.players) {
		w.U8(p.index);
		w.Varint(p.buttons);
		for (float a : p.axes) {
			w.F32(a);
		}
		for (float c : p.position) {
			w.F32(c);
		}
		w.Varint(p.group);
		for (float c : p.rotation) {
			w.F32(c);
		}
	}
	for (int16_t goal : s.goals) {
		// A goal of -1 goes out as FF FF, and the cast back to int16_t in ReadPlain makes it -1
		// again.
		w.U16(static_cast<uint16_t>(goal));
	}
	return static_cast<int32_t>(w.at - bytes);
}

void ReadPlain(const uint8_t* bytes, snapshot_s& s) {
	plainReader_s r{bytes};
	s.tick = static_cast<int32_t>(r.U32());
	r.Text(s.level);
	for (player_s& p : s.players) {
		p.index = r.U8();
		p.buttons = static_cast<uint16_t>(r.Varint());
		for (float& a : p.axes) {
			a = r.F32();
		}
		for (float& c : p.position) {
			c = r.F32();
		}
		p.group = static_cast<uint16_t>(r.Varint());
		for (float& c : p.rotation) {
			c = r.F32();
		}
	}
	for (int16_t& goal : s.goals) {
		goal = static_cast<int16_t>(r.U16());
	}
}

// Built once, on the first call, so that later passes do not time the making of the string.
const zoxStr& LevelName() {
	static const zoxStr name("alpha");
	return name;
}

// Must keep WritePlain's field order and encodings, because the benchmark compares the two outputs
// byte for byte.
void WritePacket(const snapshot_s& s, zoxPacket& packet) {
	// The same packet serves every pass, so each one has to start from empty.
	packet.Clear();
	packet.Writeint32(s.tick);
	packet.WriteString(LevelName(), 64);
	for (const player_s& p : s.players) {
		packet.WriteByte(p.index);
		packet.Write7bitEncode(p.buttons);
		for (float a : p.axes) {
			packet.WriteFloat(a);
		}
		packet.WriteVec3(zoxVec3(p.position[0], p.position[1], p.position[2]));
		packet.Write7bitEncode(p.group);
		packet.WriteQuat(zoxQuat(p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]));
	}
	for (int16_t goal : s.goals) {
		packet.Writeint16(goal);
	}
}

// The level name is compared, not kept: reading it as the game does makes
// its text.
void ReadPacket(zoxPacket& packet, snapshot_s& s) {
	packet.PosReset();
	s.tick = packet.Readint32();
	const zoxStr level = packet.ReadString();
	// The extra byte copies the closing zero, which WritePlain's strlen needs when the snapshots
	// are compared.
	std::memcpy(s.level, level.c_str(), static_cast<size_t>(level.Length()) + 1);
	for (player_s& p : s.players) {
		p.index = packet.ReadByte();
		p.buttons = static_cast<uint16_t>(packet.Read7bitEncode());
		for (float& a : p.axes) {
			a = packet.ReadFloat();
		}
		const zoxVec3 v = packet.ReadVec3();
		p.position[0] = v.x;
		p.position[1] = v.y;
		p.position[2] = v.z;
		p.group = static_cast<uint16_t>(packet.Read7bitEncode());
		const zoxQuat q = packet.ReadQuat();
		p.rotation[0] = q.x;
		p.rotation[1] = q.y;
		p.rotation[2] = q.z;
		p.rotation[3] = q.w;
	}
	for (int16_t& goal : s.goals) {
		goal = packet.Readint16();
	}
}

void BM_PacketSnapshot_PlainArray(benchmark::State& state) {
	const snapshot_s sent = MakeSnapshot();
	uint8_t bytes[SNAPSHOT_SIZE + 64];
	snapshot_s received{};
	int32_t size = 0;
	Measure(state, "snapshot", true, [&] {
		size = WritePlain(sent, bytes);
		// Makes the compiler treat the written bytes as observed, so it cannot carry values
		// straight from the writer to the reader.
		benchmark::ClobberMemory();
		ReadPlain(bytes, received);
		benchmark::DoNotOptimize(received);
	});
	// Checked once after the timing, on what the last pass left behind.
	if (size != SNAPSHOT_SIZE || !Same(sent, received)) {
		state.SkipWithError("the plain snapshot is not 1196 bytes read back whole");
	}
}
// Registered ahead of the packet's benchmark, since benchmarks run in order of registration and
// the reference time has to exist first.
BENCHMARK(BM_PacketSnapshot_PlainArray);

void BM_PacketSnapshot_zoxPacket(benchmark::State& state) {
	const snapshot_s sent = MakeSnapshot();
	zoxPacket packet(SNAPSHOT_SIZE);
	snapshot_s received{};
	Measure(state, "snapshot", false, [&] {
		WritePacket(sent, packet);
		benchmark::ClobberMemory();
		ReadPacket(packet, received);
		benchmark::DoNotOptimize(received);
	});
	uint8_t plain[SNAPSHOT_SIZE + 64];
	// The length is tested before memcmp, so the comparison reads only bytes the packet holds.
	if (packet.Error() || packet.Length() != SNAPSHOT_SIZE || !Same(sent, received) ||
		WritePlain(sent, plain) != SNAPSHOT_SIZE || std::memcmp(plain, packet.Data(), SNAPSHOT_SIZE) != 0) {
		state.SkipWithError("the packet's snapshot differs from the plain one");
	}
}
BENCHMARK(BM_PacketSnapshot_zoxPacket);

void BM_PacketCompress_zlib(benchmark::State& state) {
	const snapshot_s sent = MakeSnapshot();
	uint8_t bytes[SNAPSHOT_SIZE + 64];
	WritePlain(sent, bytes);
	uint8_t out[2048];
	uLongf size = 0;
	Measure(state, "compress", true, [&] {
		// compress() takes the room available in size and replaces it with the length produced, so
		// the room is set again for each pass.
		size = sizeof(out);
		benchmark::DoNotOptimize(compress(out, &size, bytes, SNAPSHOT_SIZE));
	});
	state.counters["compressed_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PacketCompress_zlib);

void BM_PacketCompress_zoxPacket(benchmark::State& state) {
	const snapshot_s sent = MakeSnapshot();
	uint8_t bytes[SNAPSHOT_SIZE + 64];
	WritePlain(sent, bytes);
	zoxPacket packet(SNAPSHOT_SIZE);
	bool compressed = true;
	Measure(state, "compress", false, [&] {
		// Compress() replaces the packet's contents, so every pass copies the plain bytes in
		// again, and that copy is part of the measured time.
		packet.CopyFrom(bytes, SNAPSHOT_SIZE);
		// One failure sticks: later passes skip Compress() and the flag is still false at the
		// final check.
		compressed = compressed && packet.Compress(10);
	});
	// Leaves out the type byte in front, so the figure compares directly with the zlib benchmark's
	// counter.
	state.counters["compressed_bytes"] = static_cast<double>(packet.Length() - 1);
	// The same stream as zlib's own call, and back: the payload behind the
	// type byte inflates to the snapshot.
	uint8_t reference[2048];
	uLongf referenceSize = sizeof(reference);
	compress(reference, &referenceSize, bytes, SNAPSHOT_SIZE);
	if (static_cast<uLongf>(packet.Length() - 1) != referenceSize ||
		std::memcmp(reference, packet.Data() + 1, referenceSize) != 0) {
		state.SkipWithError("the packet's stream differs from zlib's compress()");
		return;
	}
	zoxPacket inflated(SNAPSHOT_SIZE);
	packet.PosReset();
	// Steps over the type byte, leaving Length() - 1 bytes of zlib stream for ReadToNew to hand to
	// the second packet.
	packet.ReadByte();
	// Each step depends on the one before it, and the chain stops at the first that fails.
	if (!compressed || !packet.ReadToNew(inflated, packet.Length() - 1) || !inflated.Decompress() ||
		inflated.Length() != SNAPSHOT_SIZE || std::memcmp(inflated.Data(), bytes, SNAPSHOT_SIZE) != 0) {
		state.SkipWithError("the snapshot did not compress and inflate back");
	}
}
BENCHMARK(BM_PacketCompress_zoxPacket);

}

} // namespace PacketBench
