#pragma once
/*
  A folder of loose files, and texts held in memory over it, as the virtual
  file system while the engine's OBJ reader (zoxModelObj) runs: the tool's
  sources are read as the game reads its files. The object is
  zox::cPakFiles while it lives and gives back the one it replaced.

  Every file the tool takes in is read here, whole and bounded: only a
  regular file (a device or a pipe such as /dev/zero never ends) of at most
  MAX_INPUT_BYTES. A file a source names (a material library, a picture, a
  model) comes from the source's own folder: an absolute name, a ".." or a
  symbolic link that leads out of the folder is refused, so a level cannot
  carry away a file of the machine that builds it.

  Threads: one at a time, on the thread that reads.
*/
#include "core/zoxPakFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace levelbuild {

// Far beyond any source or picture of a level; small enough to hold.
constexpr uint64_t MAX_INPUT_BYTES = 64ull << 20;

// The whole file at path; false when it cannot be read, with why (when
// given) saying what is wrong: "is not a regular file", "is larger than ...".
bool ReadText(const std::string& path, std::string& text, std::string* why = nullptr);

// relative under base as the game finds names, whatever their letter case:
// the exact path when it exists, otherwise each part matched ignoring case
// (the first in byte order when several are), relative as it is when none is.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& base, const std::filesystem::path& relative);

// The path of name, as a file in folder names another, when it stays in
// folder (found whatever its letter case, as the game finds it); false with
// why ("is an absolute path", ...) when it leaves it.
bool SourcePath(const std::string& folder, const std::string& name, std::string& path, std::string& why);

class zoxFolderFiles final : public zoxPakFile {
public:
	explicit zoxFolderFiles(const std::string& folder);
	~zoxFolderFiles();
	zoxFolderFiles(const zoxFolderFiles&) = delete;
	zoxFolderFiles& operator=(const zoxFolderFiles&) = delete;

	// Serves text under name (relative to the folder) before the folder's own
	// file; only names SourcePath keeps in the folder are read from it.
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
