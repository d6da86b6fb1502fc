#pragma once
/*
  The header every level side file written by levelbuild starts with (magic,
  version, an optional record count), changed one field at a time for the
  readers' rejection tables, and a file cut short.
*/
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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
