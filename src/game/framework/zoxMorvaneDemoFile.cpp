/*
 * Turns demo recordings into commands and back, byte by byte. A reader calls ReadHeader, takes
 * bodyOffset as its cursor, then calls ReadSeed once and ReadRecord until the cursor reaches the
 * end, which is the walk Validate makes. The writers must be called in the same order: header,
 * seed, records. No state is kept between calls, so the caller carries the cursor and the header's
 * version along.
 */
#include "game/framework/zoxMorvaneDemoFile.h"

#include "framework/zoxBufferStream.h"
#include "game/framework/zoxPlayerCmd.h"

#include <cmath>
#include <cstring>

namespace zoxMorvaneDemoFile {

const char magic[MAGIC_SIZE] = {'Z', 'D', 'M', 'O'};

namespace {

// Written out: 2 + 4 + 2*15 + 4*12 = 84, and 2 + 2*14 + 4*12 = 78. A changed count stops the build
// here instead of silently changing the layout.
static_assert(RECORD_SIZE == 84 && RECORD_SIZE_V1 == 78, "tick record sizes are part of the file format");

// Shifting single bytes works at any alignment and host byte order: 0x34 0x12 gives 0x1234.
uint16_t Get16(const uint8_t* at) {
	return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// Each byte is widened to unsigned first, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Get32(const uint8_t* at) {
	return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
		(static_cast<uint32_t>(at[3]) << 24);
}

// The command's words after its counters, in file order; the last word is
// kept free (written 0, not read).
void GetWords(const zoxPlayerCmd& command, uint32_t (&words)[WORD_COUNT]) {
	// Copying the bits rather than converting keeps floats exact. The order here must match
	// SetWords, or recorded fields come back swapped.
	std::memcpy(&words[0], &command.m_yaw, 4);
	std::memcpy(&words[1], &command.m_pitch, 4);
	std::memcpy(&words[2], &command.m_forward, 4);
	std::memcpy(&words[3], &command.m_strafe, 4);
	std::memcpy(&words[4], &command.m_tick, 4);
	std::memcpy(&words[5], &command.m_mouseX, 4);
	std::memcpy(&words[6], &command.m_mouseY, 4);
	std::memcpy(&words[7], &command.m_joyYaw, 4);
	std::memcpy(&words[8], &command.m_joyPitch, 4);
	std::memcpy(&words[9], &command.m_joyForward, 4);
	std::memcpy(&words[10], &command.m_joyStrafe, 4);
	words[11] = 0;
}

void SetWords(zoxPlayerCmd& command, const uint32_t (&words)[WORD_COUNT]) {
	std::memcpy(&command.m_yaw, &words[0], 4);
	std::memcpy(&command.m_pitch, &words[1], 4);
	std::memcpy(&command.m_forward, &words[2], 4);
	std::memcpy(&command.m_strafe, &words[3], 4);
	std::memcpy(&command.m_tick, &words[4], 4);
	std::memcpy(&command.m_mouseX, &words[5], 4);
	std::memcpy(&command.m_mouseY, &words[6], 4);
	std::memcpy(&command.m_joyYaw, &words[7], 4);
	std::memcpy(&command.m_joyPitch, &words[8], 4);
	std::memcpy(&command.m_joyForward, &words[9], 4);
	std::memcpy(&command.m_joyStrafe, &words[10], 4);
}

}

const char* ErrorText(error_e error) {
	switch (error) {
	case DEMO_OK:
		return "no error";
	case DEMO_BAD_HEADER:
		return "not a demo file of version 1, 2 or 3";
	case DEMO_BAD_LEVEL_NAME:
		return "the level name is empty, not ended, or leads outside the levels folder";
	case DEMO_SHORT_SEED:
		return "the random seed is cut short";
	case DEMO_SHORT_RECORD:
		return "a tick record is cut short";
	case DEMO_TOO_MANY_COUNTERS:
		return "a tick record has more held-time counters than there are actions";
	case DEMO_BAD_DIFFICULTY:
		return "the difficulty is missing or above 3";
	case DEMO_BAD_NUMBER:
		return "a tick record's yaw, pitch, forward or strafe is not a finite number";
	}
	// Reached only by a value outside the enum.
	return "unknown error";
}

error_e ReadHeader(const uint8_t* data, size_t size, header_s& out) {
	// The size test stands before the comparison and the version read, which together need 8
	// bytes.
	if (!data || size < MAGIC_SIZE + 4 || std::memcmp(data, magic, MAGIC_SIZE) != 0) {
		return DEMO_BAD_HEADER;
	}
	const uint32_t version = Get32(data + MAGIC_SIZE);
	if (version != VERSION && version != VERSION_2 && version != VERSION_1) {
		return DEMO_BAD_HEADER;
	}
	const size_t nameStart = MAGIC_SIZE + 4;
	// The search is bounded by the file's end, so a name without its zero byte gives null. A zero
	// found at once means an empty name.
	const void* end = std::memchr(data + nameStart, 0, size - nameStart);
	if (!end || end == data + nameStart) {
		return DEMO_BAD_LEVEL_NAME;
	}
	const size_t nameLength = static_cast<const uint8_t*>(end) - (data + nameStart);
	// The name becomes a path under "levels/": a file must not lead it elsewhere.
	const char* name = reinterpret_cast<const char*>(data + nameStart);
	if (name[0] == '/' || std::memchr(name, ':', nameLength) || std::memchr(name, '\\', nameLength)) {
		return DEMO_BAD_LEVEL_NAME;
	}
	// Two dots in a row are refused anywhere in the name, so "a..b" fails as well as "../a".
	for (size_t i = 0; i + 1 < nameLength; ++i) {
		if (name[i] == '.' && name[i + 1] == '.') {
			return DEMO_BAD_LEVEL_NAME;
		}
	}
	size_t bodyOffset = nameStart + nameLength + 1;
	int32_t difficulty = -1;
	if (version == VERSION) {
		// The bounds test must come first, since the name's zero byte may be the last byte of the
		// file.
		if (bodyOffset >= size || data[bodyOffset] > HIGHEST_DIFFICULTY) {
			return DEMO_BAD_DIFFICULTY;
		}
		difficulty = data[bodyOffset];
		bodyOffset += 1;
	}
	// The output is filled only after every check, so a failed read leaves it as it was.
	out.version = version;
	out.levelName = zoxStr(reinterpret_cast<const char*>(data + nameStart), nameLength);
	out.difficulty = difficulty;
	out.bodyOffset = bodyOffset;
	return DEMO_OK;
}

error_e ReadSeed(const uint8_t* data, size_t size, size_t& offset, uint64_t& seed) {
	// Testing offset against size first keeps the unsigned subtraction from wrapping to a huge
	// length.
	if (!data || offset > size || size - offset < SEED_SIZE) {
		return DEMO_SHORT_SEED;
	}
	seed = static_cast<uint64_t>(Get32(data + offset)) | (static_cast<uint64_t>(Get32(data + offset + 4)) << 32);
	offset += SEED_SIZE;
	return DEMO_OK;
}

error_e ReadRecord(const uint8_t* data, size_t size, size_t& offset, uint32_t version, zoxPlayerCmd& command) {
	if (!data || offset > size) {
		return DEMO_SHORT_RECORD;
	}
	const uint8_t* at = data + offset;
	const size_t left = size - offset;
	// Version 1 stores no count: its 14 counters follow the 2-byte mask directly.
	uint32_t counters = COUNTER_COUNT_V1;
	size_t counterStart = 2;
	if (version != VERSION_1) {
		if (left < 6) {
			return DEMO_SHORT_RECORD;
		}
		counters = Get32(at + 2);
		// This limit also bounds the writes into m_heldTime below, as the count comes straight
		// from the file.
		if (counters > COUNTER_COUNT) {
			return DEMO_TOO_MANY_COUNTERS;
		}
		counterStart = 6;
	}
	// The size follows the stored count: 3 counters make 6 + 6 + 48 = 60 bytes, 15 make 84.
	const size_t recordSize = counterStart + 2 * static_cast<size_t>(counters) + 4 * WORD_COUNT;
	if (left < recordSize) {
		return DEMO_SHORT_RECORD;
	}
	// The words go to a local array first, so that a number that is not finite can still be
	// refused before the command changes.
	uint32_t words[WORD_COUNT];
	const uint8_t* wordStart = at + counterStart + 2 * counters;
	for (size_t i = 0; i < WORD_COUNT; ++i) {
		words[i] = Get32(wordStart + 4 * i);
	}
	// Yaw, pitch, forward and strafe: the first four words.
	for (size_t i = 0; i < 4; ++i) {
		float value = 0.0f;
		std::memcpy(&value, &words[i], 4);
		if (!std::isfinite(value)) {
			return DEMO_BAD_NUMBER;
		}
	}
	// Nothing can fail from here on. When the record holds fewer than 15 counters, the remaining
	// held times keep their earlier values.
	command.m_buttons = Get16(at);
	for (uint32_t i = 0; i < counters; ++i) {
		command.m_heldTime[i] = Get16(at + counterStart + 2 * i);
	}
	SetWords(command, words);
	offset += recordSize;
	return DEMO_OK;
}

void WriteHeader(zoxBufferStream& stream, const char* levelName, int32_t difficulty) {
	for (char c : magic) {
		stream.Write8(static_cast<uint8_t>(c));
	}
	zoxStreamValue::Write32(stream, VERSION);
	zoxStreamValue::WriteText(stream, levelName ? levelName : "");
	// Clamping keeps the byte within what ReadHeader accepts: -1 is written as 0, and 7 as 3.
	stream.Write8(static_cast<uint8_t>(difficulty < 0 ? 0 : difficulty > HIGHEST_DIFFICULTY ? HIGHEST_DIFFICULTY : difficulty));
}

// The low half goes first, as ReadSeed expects.
void WriteSeed(zoxBufferStream& stream, uint64_t seed) {
	zoxStreamValue::Write32(stream, static_cast<uint32_t>(seed));
	zoxStreamValue::Write32(stream, static_cast<uint32_t>(seed >> 32));
}

void WriteRecord(zoxBufferStream& stream, const zoxPlayerCmd& command) {
	zoxStreamValue::Write16(stream, command.m_buttons);
	// The count is written in front of the counters because ReadRecord finds the words from it.
	zoxStreamValue::Write32(stream, COUNTER_COUNT);
	for (uint32_t i = 0; i < COUNTER_COUNT; ++i) {
		zoxStreamValue::Write16(stream, command.m_heldTime[i]);
	}
	uint32_t words[WORD_COUNT];
	GetWords(command, words);
	for (uint32_t word : words) {
		zoxStreamValue::Write32(stream, word);
	}
}

error_e Validate(const uint8_t* data, size_t size, size_t* records) {
	if (records) {
		*records = 0;
	}
	header_s header;
	error_e error = ReadHeader(data, size, header);
	if (error != DEMO_OK) {
		return error;
	}
	size_t offset = header.bodyOffset;
	// A file that ends right after its header is valid and holds no records; with anything more, a
	// full seed is required.
	if (offset == size) {
		return DEMO_OK;
	}
	uint64_t seed = 0;
	error = ReadSeed(data, size, offset, seed);
	zoxPlayerCmd command;
	// A seed error skips the loop and is returned below. Each good record advances the offset by
	// at least 54 bytes, so the walk ends. With 200 bytes after the seed and 84-byte records, two
	// are counted and the 32 bytes left give DEMO_SHORT_RECORD.
	while (error == DEMO_OK && offset < size) {
		error = ReadRecord(data, size, offset, header.version, command);
		if (error == DEMO_OK && records) {
			*records += 1;
		}
	}
	return error;
}

}
