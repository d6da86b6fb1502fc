// Feeds arbitrary bytes to the change-log screen's line splitter as the
// text of a hand-edited "changelog.txt", and checks what it promises: no
// line holds a line feed, carriage return or zero byte, a line is a note
// exactly when it begins with "*", and the lines never hold more text than
// the file.
#include "game/menu/zoxUIOptionDialogs.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const std::vector<zoxUIChangeLogMenuInstance::line_s> lines =
		zoxUIChangeLogMenuInstance::Lines(reinterpret_cast<const char*>(data), size);
	size_t total = 0;
	for (const zoxUIChangeLogMenuInstance::line_s& line : lines) {
		for (const char c : line.text) {
			if (c == '\n' || c == '\r' || c == '\0') {
				__builtin_trap();
			}
		}
		if (line.note != (!line.text.empty() && line.text[0] == '*')) {
			__builtin_trap();
		}
		total += line.text.size();
	}
	if (total > size) {
		__builtin_trap();
	}
	return 0;
}
