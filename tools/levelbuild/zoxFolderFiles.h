#pragma once
/*
  A folder of loose files, and texts held in memory over it, as the virtual
  file system while the engine's OBJ reader (zoxModelObj) runs: the tool's
  sources are read as the game reads its files. The object is
  zox::cPakFiles while it lives and gives back the one it replaced.

  Threads: one at a time, on the thread that reads.
*/
#include "core/zoxPakFile.h"

#include <map>
#include <string>

namespace levelbuild {

// The whole file at path; false when it cannot be read.
bool ReadText(const std::string& path, std::string& text);

class zoxFolderFiles final : public zoxPakFile {
public:
	explicit zoxFolderFiles(const std::string& folder);
	~zoxFolderFiles();
	zoxFolderFiles(const zoxFolderFiles&) = delete;
	zoxFolderFiles& operator=(const zoxFolderFiles&) = delete;

	// Serves text under name (relative to the folder) before the folder's own file.
	void Hold(const std::string& name, const std::string& text) { m_held[name] = text; }

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override;
	bool FileExists(const char* name) const override;
	void GetMatchingFiles(zoxArray<zoxStr>&, const char*, filematch_e) override {}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>&, const char*) override {}

private:
	// "./x" and "x" are one name.
	static std::string Plain(const char* name);

	std::string m_folder;
	std::map<std::string, std::string> m_held;
	zoxPakFile* m_pPrevious;
};

}
