#include "zoxFolderFiles.h"

#include "core/zoxTaggedMemory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace levelbuild {

namespace fs = std::filesystem;

bool ReadText(const std::string& path, std::string& text) {
	std::ifstream stream(path, std::ios::binary);
	if (!stream) {
		return false;
	}
	std::ostringstream buffer;
	buffer << stream.rdbuf();
	text = buffer.str();
	return true;
}

zoxFolderFiles::zoxFolderFiles(const std::string& folder) : m_folder(folder), m_pPrevious(zox::cPakFiles) {
	zox::cPakFiles = this;
}

zoxFolderFiles::~zoxFolderFiles() {
	zox::cPakFiles = m_pPrevious;
}

std::string zoxFolderFiles::Plain(const char* name) {
	std::string plain = name;
	while (plain.rfind("./", 0) == 0) {
		plain.erase(0, 2);
	}
	return plain;
}

uint64_t zoxFolderFiles::OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const {
	*out = nullptr;
	std::string text;
	const auto held = m_held.find(Plain(name));
	if (held != m_held.end()) {
		text = held->second;
	} else if (!ReadText((fs::path(m_folder) / name).string(), text)) {
		return nosize;
	}
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, heap));
	std::copy(text.begin(), text.end(), buffer);
	buffer[text.size()] = 0;
	*out = buffer;
	return text.size();
}

bool zoxFolderFiles::FileExists(const char* name) const {
	if (m_held.count(Plain(name))) {
		return true;
	}
	std::error_code ignored;
	return fs::is_regular_file(fs::path(m_folder) / name, ignored);
}

}
