// Feeds arbitrary bytes to the localisation file reader as the text of a
// language file from a mod, then reads every string back by name and by
// number and converts it for the fonts, as the game shows it.
#include "FuzzApp.h"
#include "game/framework/zoxTranslation.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace LocalizationFuzz {

namespace {

FuzzApp g_app;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	localizationTable_s table;
	zoxStr error;
	zoxTranslation::ParseText("localization/loc_fuzz.txt", data, size, table, error);
	for (uint32_t index = 0; index < table.names.Count(); ++index) {
		// Every name points at a string read before it, and is found by its own bytes.
		const localizedName_s& entry = table.names.ValueAt(index);
		uint32_t length = 0;
		const char* name = table.names.NameAt(index, length);
		const std::string key(name, length);
		if (table.names.Find(key.c_str()) != &entry) {
			__builtin_trap();
		}
		if (entry.number < 0 || static_cast<uint32_t>(entry.number) >= table.strings.Length() ||
			entry.text != table.String(entry.number)) {
			__builtin_trap();
		}
	}
	for (uint32_t number = 0; number < table.strings.Length(); ++number) {
		const zoxStr shown = zoxStr::UTF8CharToString(table.String(static_cast<int32_t>(number)));
		if (shown.Length() > table.strings[number].Length()) {
			// One byte at most per character: the conversion never grows text.
			__builtin_trap();
		}
	}
	return 0;
}

} // namespace LocalizationFuzz
