#pragma once
// Files of the tests: a folder of the running test's own under the system's
// temporary folder, and whole files read or written in one call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// "<temp>/<prefix>_<process>_<test>", emptied of what an earlier run left and
// created. The process and the test's name keep programs and tests that run
// side by side out of each other's files.
inline std::filesystem::path NewTestFolder(const std::string& prefix) {
	const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
	const std::filesystem::path folder = std::filesystem::temp_directory_path() /
		(prefix + "_" + std::to_string(::getpid()) + "_" + (test ? test->name() : "program"));
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	std::filesystem::create_directories(folder);
	return folder;
}

// Removes the folder and all it holds; one already gone is no error.
inline void RemoveTestFolder(const std::filesystem::path& folder) {
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string ReadFileText(const std::filesystem::path& path) {
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces the file with the bytes, making its folders first.
inline void WriteFileBytes(const std::filesystem::path& path, const void* bytes, size_t size) {
	std::error_code ignored;
	std::filesystem::create_directories(path.parent_path(), ignored);
	std::ofstream(path, std::ios::binary | std::ios::trunc)
		.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
	WriteFileBytes(path, bytes.data(), bytes.size());
}

inline void WriteFileText(const std::filesystem::path& path, const std::string& text) {
	WriteFileBytes(path, text.data(), text.size());
}
