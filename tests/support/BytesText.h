#pragma once
// Written bytes as text, to compare a written file with what a test expects.
#include <cstdint>
#include <string>
#include <vector>

inline std::string Text(const std::vector<uint8_t>& bytes) {
	return std::string(bytes.begin(), bytes.end());
}
