// Feeds arbitrary bytes to the offline online service's statistics reader as
// an "onlinestats.txt" (hand-edited or damaged), and checks what it promises:
// a file it accepts is written back in a form it reads to the same records.
#include "social/online/zoxOnlineStatsFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxOnline::statsFile_s file;
	zoxStr error;
	if (!zoxOnline::ParseStatsFile(reinterpret_cast<const char*>(data), size, file, error)) {
		if (error.IsEmpty()) {
			__builtin_trap();
		}
		return 0;
	}
	const zoxStr written = zoxOnline::WriteStatsFile(file);
	zoxOnline::statsFile_s again;
	if (!zoxOnline::ParseStatsFile(written.c_str(), static_cast<size_t>(written.Length()), again, error) ||
		again.stats != file.stats || again.achievements != file.achievements) {
		__builtin_trap();
	}
	return 0;
}
