/*
 * Keeps file texts in a map that tests fill directly and serves them through the pak interface.
 * Construction swaps the object into the global pointer and destruction puts the earlier one back,
 * so nested instances must end in reverse order. Lookups match the full name exactly.
 */
#pragma once
// A virtual file system of named texts held in memory, reached through
// zox::cPakFiles while it lives: for tests of readers that open their files
// through the parser (sound shaders) without building archives.
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstring>
#include <map>
#include <string>

class MemoryPakFile final : public zoxPakFile {
public:
	MemoryPakFile() : m_pPrevious(zox::cPakFiles) { zox::cPakFiles = this; }
	~MemoryPakFile() { zox::cPakFiles = m_pPrevious; }
	MemoryPakFile(const MemoryPakFile&) = delete;
	MemoryPakFile& operator=(const MemoryPakFile&) = delete;

	std::map<std::string, std::string> files;

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		*out = nullptr;
		// The key is built as a std::string here, so name must not be null.
		const auto found = files.find(name);
		if (found == files.end()) {
			return nosize;
		}
		const std::string& text = found->second;
		// One byte more than the text holds the terminator, which the returned size leaves out:
		// "abc" takes 4 bytes and returns 3. An empty file still yields a buffer, with size 0
		// rather than nosize.
		uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, heap));
		std::memcpy(buffer, text.data(), text.size());
		buffer[text.size()] = 0;
		*out = buffer;
		return text.size();
	}
	bool FileExists(const char* name) const override { return files.count(name) != 0; }
	void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e) override {
		GetFilesInDirectory(out, pattern);
	}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override {
		for (const auto& [name, text] : files) {
			// A plain prefix test, so "snd" also matches "snd2/a".
			if (name.compare(0, std::strlen(folder), folder) == 0) {
				out.Add(zoxStr(name.c_str()));
			}
		}
	}

private:
	zoxPakFile* m_pPrevious;
};
