// Feeds arbitrary bytes to the demo reader as a demo file could hand them
// over: the header, the seed and every tick record of either version are
// read with the same pure functions that playback walks the file with.
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxPlayerCmd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	size_t records = 0;
	const zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::Validate(data, size, &records);
	// Every error has a text, and a valid file's records fit in it.
	if (!zoxMorvaneDemoFile::ErrorText(error)[0] || records * (2 + 4 * zoxMorvaneDemoFile::WORD_COUNT) > size) {
		std::abort();
	}
	// A record read at any offset, in any version, stays inside the bytes.
	for (uint32_t version : {zoxMorvaneDemoFile::VERSION_1, zoxMorvaneDemoFile::VERSION_2, zoxMorvaneDemoFile::VERSION}) {
		size_t offset = size / 2;
		zoxPlayerCmd command;
		while (zoxMorvaneDemoFile::ReadRecord(data, size, offset, version, command) == zoxMorvaneDemoFile::DEMO_OK) {
			if (offset > size) {
				std::abort();
			}
		}
	}
	return 0;
}
