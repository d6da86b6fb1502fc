#pragma once
// A virtual file system of a few names over the fuzzer's text, for the
// targets that read through the preprocessor (zoxParser::Open): every name
// it holds answers the same bytes, so an include of one of them reads the
// input again.
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class FuzzFiles : public zoxPakFile {
public:
	FuzzFiles(std::initializer_list<const char*> names) : m_names(names) {}

	std::string text;

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		*out = nullptr;
		if (!FileExists(name)) {
			return nosize;
		}
		uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, heap));
		std::memcpy(buffer, text.data(), text.size());
		buffer[text.size()] = 0;
		*out = buffer;
		return text.size();
	}
	bool FileExists(const char* name) const override {
		for (const char* known : m_names) {
			if (std::strcmp(name, known) == 0) {
				return true;
			}
		}
		return false;
	}
	void GetMatchingFiles(zoxArray<zoxStr>&, const char*, filematch_e) override {}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char*) override { out.Add(m_names.front()); }

private:
	std::vector<const char*> m_names;
};
