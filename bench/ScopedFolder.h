#pragma once
// A folder of the temporary folder that goes with its owner, so a benchmark
// leaves no fixture behind when the program ends.
#include <filesystem>
#include <system_error>
#include <utility>

class scopedFolder_t {
public:
	explicit scopedFolder_t(std::filesystem::path folder) : m_folder(std::move(folder)) {
		std::filesystem::create_directories(m_folder);
	}
	~scopedFolder_t() {
		std::error_code ignored;
		std::filesystem::remove_all(m_folder, ignored);
	}
	scopedFolder_t(const scopedFolder_t&) = delete;
	scopedFolder_t& operator=(const scopedFolder_t&) = delete;
	const std::filesystem::path& Path() const { return m_folder; }

private:
	std::filesystem::path m_folder;
};
