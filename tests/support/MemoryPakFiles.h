#pragma once
// A virtual file system of texts held in memory, for tests of readers that
// open files through zox::cPakFiles (the parser, the definition managers).
// Files are listed in the order they were added; installed as
// zox::cPakFiles for the scope's lifetime. A file may be overridden, as a
// mod's archive overrides the pack's: the override is the copy opened, the
// file the copy beneath it, and the listing names the file once per copy.
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class MemoryPakFiles : public zoxPakFile {
public:
	MemoryPakFiles() : m_previous(zox::cPakFiles) { zox::cPakFiles = this; }
	~MemoryPakFiles() { zox::cPakFiles = m_previous; }
	MemoryPakFiles(const MemoryPakFiles&) = delete;
	MemoryPakFiles& operator=(const MemoryPakFiles&) = delete;

	// Adds a file, or replaces the text of one already there.
	void Set(const std::string& name, const std::string& text) {
		for (auto& file : files) {
			if (file.first == name) {
				file.second = text;
				return;
			}
		}
		files.emplace_back(name, text);
	}
	void Set(const std::string& name, const std::vector<uint8_t>& bytes) {
		Set(name, std::string(bytes.begin(), bytes.end()));
	}

	// A newer copy of name over what is there (the latest override first).
	void Override(const std::string& name, const std::string& text) { overrides.emplace_back(name, text); }

	std::vector<std::pair<std::string, std::string>> files;
	std::vector<std::pair<std::string, std::string>> overrides;

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		return OpenFileCopy(name, 0, out, heap);
	}
	// While a zoxPakGameFilesOnly lives, overrides (a mod's) are passed over.
	uint32_t CopyCount(const char* name) const override {
		uint32_t count = Find(name) ? 1u : 0u;
		for (const auto& file : overrides) {
			count += name && file.first == name && !zoxPakGameFilesOnly::Active() ? 1u : 0u;
		}
		return count;
	}
	uint64_t OpenFileCopy(const char* name, uint32_t copy, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		*out = nullptr;
		const std::string* text = nullptr;
		for (auto file = overrides.rbegin(); file != overrides.rend() && !text && !zoxPakGameFilesOnly::Active(); ++file) {
			if (name && file->first == name && copy-- == 0) {
				text = &file->second;
			}
		}
		if (!text && copy == 0) {
			text = Find(name);
		}
		if (!text) {
			return nosize;
		}
		uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text->size() + 1, heap));
		std::memcpy(buffer, text->data(), text->size());
		buffer[text->size()] = 0;
		*out = buffer;
		return text->size();
	}
	bool FileExists(const char* name) const override { return CopyCount(name) != 0; }
	// Overrides come from a player's archive, OVERRIDE_ARCHIVE; the file
	// beneath them from the base pack, BASE_ARCHIVE.
	static constexpr const char* OVERRIDE_ARCHIVE = "mods/override.zpf";
	static constexpr const char* BASE_ARCHIVE = "Morvaneth.zpf";
	bool FindSource(const char* name, fileSource_s& out) const override { return FindCopySource(name, 0, out); }
	bool FindCopySource(const char* name, uint32_t copy, fileSource_s& out) const override {
		out = fileSource_s{};
		const uint32_t count = CopyCount(name);
		if (copy >= count) {
			return false;
		}
		const std::string* base = FindName(name);
		const bool fromBase = base && copy == count - 1;
		out.archive = fromBase ? BASE_ARCHIVE : OVERRIDE_ARCHIVE;
		out.entry = fromBase ? base->c_str() : name;
		out.userArchive = !fromBase;
		return true;
	}
	// What RefuseModEntry was told, "archive: entry (why)" each.
	void RefuseModEntry(const fileSource_s& source, const char* why) override {
		zoxPakFile::RefuseModEntry(source, why);
		refusedEntries.push_back(std::string(source.archive) + ": " + source.entry + " (" + why + ")");
	}
	std::vector<std::string> refusedEntries;
	void GetMatchingFiles(zoxArray<zoxStr>&, const char*, filematch_e) override {}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override {
		for (const auto* list : {&overrides, &files}) {
			for (const auto& file : *list) {
				if (file.first.compare(0, std::strlen(folder), folder) == 0) {
					out.Add(zoxStr(file.first.c_str()));
				}
			}
		}
	}

private:
	const std::string* FindName(const char* name) const {
		for (const auto& file : files) {
			if (name && file.first == name) {
				return &file.first;
			}
		}
		return nullptr;
	}
	const std::string* Find(const char* name) const {
		for (const auto& file : files) {
			if (name && file.first == name) {
				return &file.second;
			}
		}
		return nullptr;
	}

	zoxPakFile* m_previous;
};
