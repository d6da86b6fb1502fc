#include "framework/zoxCRC.h"

namespace {

using tables_t = std::array<std::array<uint32_t, 256>, 8>;

constexpr tables_t BuildTables() {
	tables_t tables{};
	for (uint32_t i = 0; i < 256; i++) {
		uint32_t c = i;
		for (int bit = 0; bit < 8; bit++) {
			c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
		}
		tables[0][i] = c;
	}
	for (uint32_t i = 0; i < 256; i++) {
		for (int k = 1; k < 8; k++) {
			const uint32_t previous = tables[k - 1][i];
			tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFFu];
		}
	}
	return tables;
}

// Little-endian whatever the host, so the tables' byte order always holds.
inline uint32_t Load32(const uint8_t* p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
		| (static_cast<uint32_t>(p[3]) << 24);
}

}

namespace zoxCRC {

constinit const tables_t crc32_tab = BuildTables();

static_assert(BuildTables()[0][1] == 0x77073096u, "the byte table is the reflected 0xEDB88320 one");

uint32_t Mem32(const void* data, size_t size, uint32_t crc) {
	const uint8_t* p = static_cast<const uint8_t*>(data);
	const auto& t = crc32_tab;
	crc = ~crc;

	// Single bytes up to a 4-byte boundary keep the 8-byte loads aligned.
	while (size > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
		crc = t[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
		size--;
	}
	while (size >= 8) {
		const uint32_t one = Load32(p) ^ crc;
		const uint32_t two = Load32(p + 4);
		crc = t[7][one & 0xFFu] ^ t[6][(one >> 8) & 0xFFu] ^ t[5][(one >> 16) & 0xFFu] ^ t[4][one >> 24]
			^ t[3][two & 0xFFu] ^ t[2][(two >> 8) & 0xFFu] ^ t[1][(two >> 16) & 0xFFu] ^ t[0][two >> 24];
		p += 8;
		size -= 8;
	}
	while (size > 0) {
		crc = t[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
		size--;
	}
	return ~crc;
}

}
