#pragma once
// A virtual file system holding one OBJ model ("models/fuzz.obj") and, under
// every other name in "models/", its material library: the two texts the
// model targets cut from their input.
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"

#include <cstdint>
#include <cstring>
#include <string>

class FuzzModelFiles : public zoxPakFile {
public:
	static constexpr const char* MODEL = "models/fuzz.obj";

	std::string model;
	std::string library;

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		*out = nullptr;
		if (!FileExists(name)) {
			return nosize;
		}
		const std::string& text = std::strcmp(name, MODEL) == 0 ? model : library;
		uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, heap));
		std::memcpy(buffer, text.data(), text.size());
		buffer[text.size()] = 0;
		*out = buffer;
		return text.size();
	}
	bool FileExists(const char* name) const override { return std::strncmp(name, "models/", 7) == 0; }
	void GetMatchingFiles(zoxArray<zoxStr>&, const char*, filematch_e) override {}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>&, const char*) override {}
};
