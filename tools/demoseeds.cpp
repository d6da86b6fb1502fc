// Writes the demo reader's fuzz seeds into a folder: files of each version
// with a few tick records, a header alone, and files cut or damaged at the
// places the reader checks. Made at build time (never committed) with the
// demo writer itself.
//
// usage: demoseeds FOLDER
#include "framework/zoxBufferStream.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxPlayerCmd.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A memory stream that grows: the demo writer only needs Write8.
class growingStream final : public zoxBufferStream {
public:
	uint8_t Read8() override { return 0; }
	void Write8(uint8_t value) override { bytes.push_back(value); }
	std::vector<uint8_t> bytes;
};

zoxPlayerCmd Command(int32_t tick) {
	zoxPlayerCmd command;
	command.m_buttons = static_cast<uint16_t>(0x5 << (tick % 3));
	for (int32_t i = 0; i < zoxPlayerCmd::NUMINPUTACTIONS; ++i) {
		command.m_heldTime[i] = static_cast<uint16_t>(tick * i);
	}
	command.m_forward = 0.5f * static_cast<float>(tick % 2);
	command.m_mouseX = -tick;
	command.m_joyPitch = 32767;
	return command;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (!file) {
		return false;
	}
	const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	return std::fclose(file) == 0 && written;
}

// Where the difficulty byte of the seeds' version-3 header lies: after
// the magic, the version and "alpha" with its zero byte.
constexpr size_t DIFFICULTY_AT = zoxMorvaneDemoFile::MAGIC_SIZE + 4 + sizeof("alpha");

std::vector<uint8_t> VersionThree(int32_t ticks, int32_t difficulty = 2) {
	growingStream stream;
	zoxMorvaneDemoFile::WriteHeader(stream, "alpha", difficulty);
	zoxMorvaneDemoFile::WriteSeed(stream, 0x0123456789abcdefull);
	for (int32_t tick = 0; tick < ticks; ++tick) {
		zoxMorvaneDemoFile::WriteRecord(stream, Command(tick));
	}
	return stream.bytes;
}

// Version 2: the same records, no difficulty.
std::vector<uint8_t> VersionTwo(int32_t ticks) {
	std::vector<uint8_t> bytes = VersionThree(ticks);
	bytes[4] = 2;
	bytes.erase(bytes.begin() + DIFFICULTY_AT);
	return bytes;
}

// Version 1: the counter count goes and the fifteenth counter with it.
std::vector<uint8_t> VersionOne(int32_t ticks) {
	std::vector<uint8_t> bytes = VersionTwo(0);
	bytes[4] = 1;
	for (int32_t tick = 0; tick < ticks; ++tick) {
		growingStream record;
		zoxMorvaneDemoFile::WriteRecord(record, Command(tick));
		bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.begin() + 2);
		bytes.insert(bytes.end(), record.bytes.begin() + 6, record.bytes.begin() + 6 + 28);
		bytes.insert(bytes.end(), record.bytes.end() - 48, record.bytes.end());
	}
	return bytes;
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: demoseeds FOLDER\n");
		return 2;
	}
	const std::string folder = argv[1];
	std::vector<uint8_t> badDifficulty = VersionThree(1);
	badDifficulty[DIFFICULTY_AT] = 7;
	std::vector<uint8_t> noDifficulty = VersionThree(0);
	noDifficulty.resize(DIFFICULTY_AT);
	std::vector<uint8_t> tooManyCounters = VersionThree(2);
	// The second record's counter count.
	tooManyCounters[tooManyCounters.size() - zoxMorvaneDemoFile::RECORD_SIZE + 2] = 16;
	std::vector<uint8_t> cut = VersionThree(3);
	cut.resize(cut.size() - 10);
	// A float word of the last record (0 yaw, 1 pitch, 2 forward, 3 strafe) set to these bits.
	const auto lastRecordWord = [](size_t word, uint32_t bits) {
		std::vector<uint8_t> bytes = VersionThree(2);
		const size_t at = bytes.size() - 4 * zoxMorvaneDemoFile::WORD_COUNT + 4 * word;
		for (size_t b = 0; b < 4; ++b) {
			bytes[at + b] = static_cast<uint8_t>(bits >> (8 * b));
		}
		return bytes;
	};
	std::vector<uint8_t> headerOnly = VersionThree(0);
	headerOnly.resize(headerOnly.size() - zoxMorvaneDemoFile::SEED_SIZE);
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
	} seeds[] = {
		{"version3.demo", VersionThree(4)},
		{"version2.demo", VersionTwo(4)},
		{"bad-difficulty.demo", badDifficulty},
		{"no-difficulty.demo", noDifficulty},
		{"version1.demo", VersionOne(4)},
		{"header-only.demo", headerOnly},
		{"cut-record.demo", cut},
		{"too-many-counters.demo", tooManyCounters},
		{"nan-pitch.demo", lastRecordWord(1, 0x7fc00000u)},
		{"infinite-forward.demo", lastRecordWord(2, 0x7f800000u)},
		{"huge-forward.demo", lastRecordWord(2, 0x7149f2cau)},
		{"nan-yaw.demo", lastRecordWord(0, 0xffc00000u)},
	};
	for (const auto& seed : seeds) {
		if (!Save(folder + "/" + seed.name, seed.bytes)) {
			std::fprintf(stderr, "demoseeds: cannot write %s/%s\n", folder.c_str(), seed.name);
			return 1;
		}
	}
	return 0;
}
