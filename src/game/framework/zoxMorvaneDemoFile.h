#pragma once
/*
  zoxMorvaneDemoFile: the bytes of a demo recording, read and written by pure
  functions so that playback, tests, the fuzzer and the data lint share one
  reader. All integers are little-endian.

    "ZDMO", version (u32: 3 written, 1 and 2 still read), the level name and
    a zero byte, from version 3 the difficulty it was played at (u8, 0-3),
    the random seed of the level's start (u64), then one tick record per
    tick of the player's bike until the end of the file.

  Tick record, versions 2 and 3: action mask (u16), counter count (u32, 15 written),
  that many held-time counters (u16 each), then twelve 32-bit words: yaw,
  pitch, forward, strafe (floats, bit for bit), the tick, the raw mouse x and
  y, the four raw stick axes (turn, look, forward, strafe) and one free word
  written 0 (84 bytes as written). Version 1:
  mask, 14 counters, the twelve words (78 bytes); the fifteenth counter of
  the command is left as it was.

  Every reader checks the length first: a short or damaged file gives an
  error and leaves the cursor where it was, never a read past the bytes.
  The game never writes a yaw, pitch, forward or strafe that is not a
  finite number: a record holding one is damaged.

  Threads: any (no state).
*/
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>

class zoxBufferStream;
class zoxPlayerCmd;

namespace zoxMorvaneDemoFile {

constexpr uint32_t VERSION = 3;
constexpr uint32_t VERSION_2 = 2;
constexpr uint32_t VERSION_1 = 1;
// The difficulties a version-3 header may hold, as g_difficulty takes them.
constexpr int32_t HIGHEST_DIFFICULTY = 3;
constexpr size_t MAGIC_SIZE = 4;
constexpr size_t SEED_SIZE = 8;
constexpr uint32_t COUNTER_COUNT = 15;
constexpr uint32_t COUNTER_COUNT_V1 = 14;
constexpr size_t WORD_COUNT = 12;
constexpr size_t RECORD_SIZE = 2 + 4 + 2 * COUNTER_COUNT + 4 * WORD_COUNT;
constexpr size_t RECORD_SIZE_V1 = 2 + 2 * COUNTER_COUNT_V1 + 4 * WORD_COUNT;

extern const char magic[MAGIC_SIZE];

enum error_e : int32_t {
	DEMO_OK = 0,
	DEMO_BAD_HEADER,      // not "ZDMO" with version 1 to 3, or shorter than that
	DEMO_BAD_LEVEL_NAME,  // the level name has no zero byte, is empty, or is no plain relative name
	DEMO_SHORT_SEED,      // fewer than 8 bytes where the seed belongs
	DEMO_SHORT_RECORD,    // a tick record cut short by the end of the file
	DEMO_TOO_MANY_COUNTERS, // a counter count above the command's 15
	DEMO_BAD_DIFFICULTY,  // a version-3 header without its difficulty, or one above 3
	DEMO_BAD_NUMBER,      // a tick record whose yaw, pitch, forward or strafe is not a finite number
};

// What each error means, for the warning that ends a playback.
const char* ErrorText(error_e error);

struct header_s {
	uint32_t version = 0;
	zoxStr levelName;
	// The difficulty it was recorded at; -1 for the older versions, which
	// did not keep it.
	int32_t difficulty = -1;
	// Where the seed begins.
	size_t bodyOffset = 0;
};

error_e ReadHeader(const uint8_t* data, size_t size, header_s& out);
// At offset; advances it by 8 on success.
error_e ReadSeed(const uint8_t* data, size_t size, size_t& offset, uint64_t& seed);
// One record of the given version at offset into the command; advances the
// offset on success and leaves the command untouched on failure.
error_e ReadRecord(const uint8_t* data, size_t size, size_t& offset, uint32_t version, zoxPlayerCmd& command);

// The header up to and with the difficulty (clamped to 0-3).
void WriteHeader(zoxBufferStream& stream, const char* levelName, int32_t difficulty);
void WriteSeed(zoxBufferStream& stream, uint64_t seed);
// A version-2 record with all fifteen counters.
void WriteRecord(zoxBufferStream& stream, const zoxPlayerCmd& command);

// Walks a whole file: header, seed when present, and every record. The data
// lint and the fuzzer use it; records counts the whole records read.
error_e Validate(const uint8_t* data, size_t size, size_t* records = nullptr);

}
