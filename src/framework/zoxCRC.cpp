#include "framework/zoxCRC.h"

#include <libdeflate.h>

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

}

namespace zoxCRC {

constinit const tables_t crc32_tab = BuildTables();

static_assert(BuildTables()[0][1] == 0x77073096u, "the byte table is the reflected 0xEDB88320 one");

uint32_t Mem32(const void* data, size_t size, uint32_t crc) {
	// libdeflate answers its own starting value for a null block; an empty
	// block leaves the running CRC as it is.
	if (size == 0) {
		return crc;
	}
	return libdeflate_crc32(crc, data, size);
}

}
