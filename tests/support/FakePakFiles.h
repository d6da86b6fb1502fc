#pragma once
// A virtual file system for tests over one folder of loose files: what the
// game reads through zox::cPakFiles comes from there, in the caller's heap
// as the real one hands it over. Installed for the scope's lifetime.
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class FakePakFiles final : public zoxPakFile {
public:
	explicit FakePakFiles(std::filesystem::path root) : m_root(std::move(root)) {}

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		*out = nullptr;
		std::ifstream file(m_root / name, std::ios::binary);
		if (!name || !file) {
			return nosize;
		}
		const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		// The exact size, so a read past the end is the sanitizers' to see.
		*out = static_cast<uint8_t*>(zoxTaggedMemory::Malloc(bytes.empty() ? 1 : bytes.size(), heap, __FILE__, __LINE__));
		std::copy(bytes.begin(), bytes.end(), *out);
		return bytes.size();
	}
	bool FileExists(const char* name) const override {
		return name && std::filesystem::is_regular_file(m_root / name);
	}
	void GetMatchingFiles(zoxArray<zoxStr>&, const char*, filematch_e) override {}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>&, const char*) override {}

private:
	std::filesystem::path m_root;
};

class ScopedFakePakFiles {
public:
	explicit ScopedFakePakFiles(const std::filesystem::path& root) : files(root), m_previous(zox::cPakFiles) {
		zox::cPakFiles = &files;
	}
	~ScopedFakePakFiles() { zox::cPakFiles = m_previous; }
	FakePakFiles files;

private:
	zoxPakFile* m_previous;
};
