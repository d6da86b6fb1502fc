// Feeds arbitrary bytes to the lobby list's reader of lobby data, which
// other machines' hosts write. The input is cut at line ends into the values
// of the keys in their order (a key past the last value is missing). The
// record must keep its texts within 255 bytes without control characters.
#include "social/zoxSocialLobbyMgr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void CheckText(const zoxStr& text) {
	if (text.Length() > 255) {
		__builtin_trap();
	}
	for (int32_t i = 0; i < text.Length(); ++i) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (c < 0x20 || c == 0x7f) {
			__builtin_trap();
		}
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::vector<std::string> fields(1);
	for (size_t i = 0; i < size && fields.size() <= zoxSocialLobbyMgr::KEY_COUNT; ++i) {
		if (data[i] == '\n') {
			fields.emplace_back();
		} else {
			fields.back().push_back(static_cast<char>(data[i]));
		}
	}
	const char* values[zoxSocialLobbyMgr::KEY_COUNT] = {};
	for (size_t key = 0; key < zoxSocialLobbyMgr::KEY_COUNT && key < fields.size(); ++key) {
		values[key] = fields[key].c_str();
	}
	zoxSocialLobbyMgr::lobby_t record;
	zoxSocialLobbyMgr::ReadLobbyData(record, values);
	for (const zoxStr* text : {&record.name, &record.levelName, &record.version, &record.modList, &record.pakHash}) {
		CheckText(*text);
	}
	if (!record.gameModeName.IsEmpty()) {
		__builtin_trap();
	}
	return 0;
}
