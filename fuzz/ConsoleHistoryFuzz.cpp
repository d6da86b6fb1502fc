// Feeds arbitrary bytes to the console's history reader as the tail of a
// "consoleHistory.txt" (hand-edited, damaged, or read from the middle of a
// huge file), and checks what the reader promises: at most MAX_HISTORY
// lines, none empty, each shorter than a console line.
#include "core/zoxConsole.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	const bool fromMiddle = (data[0] & 1) != 0;
	zoxArray<zoxStr> lines;
	zoxConsole::ParseHistoryText(reinterpret_cast<const char*>(data + 1), size - 1, fromMiddle, lines);
	if (lines.Length() > static_cast<uint32_t>(zoxConsole::MAX_HISTORY)) {
		__builtin_trap();
	}
	for (const zoxStr& line : lines) {
		if (line.IsEmpty() || static_cast<uint32_t>(line.Length()) >= zoxConsole::LINE_SIZE) {
			__builtin_trap();
		}
	}
	return 0;
}
