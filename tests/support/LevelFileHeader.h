#pragma once
/*
  The header every level side file written by levelbuild starts with (magic,
  version, an optional record count), changed one field at a time for the
  readers' rejection tables, a file cut short, and a record with one field
  bent to a value the game cannot use.
*/
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

template <typename File>
File WithHeader(File file, uint32_t version, const char* magic) {
	file.version = version;
	std::copy(magic, magic + 4, file.magic);
	return file;
}

template <typename File>
File WithCount(File file, uint32_t count) {
	file.hasCount = true;
	file.count = static_cast<decltype(file.count)>(count);
	return file;
}

inline std::vector<uint8_t> Head(std::vector<uint8_t> bytes, size_t keep) {
	bytes.resize(keep);
	return bytes;
}

// The record as bend leaves it (a lambda changing one field).
template <typename Record, typename Bend>
Record Bent(Record record, Bend bend) {
	bend(record);
	return record;
}
