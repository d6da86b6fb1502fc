#pragma once
/*
  The headless level harness: what a level needs to load without a window,
  shared by the level tests and the tool's verify mode.

  - Files live in a temporary folder (removed with the harness); the harness
    is the virtual file system (zox::cPakFiles) while it lives, reading
    names under that folder (and, as an overlay, the file system it
    replaced after), so the level's readers open them as in the game.
  - Tagged heaps are the engine's own; render commands run inline (the
    caller is not the game thread, so nothing records), and with no device
    the texture manager keeps each texture's size without making it.

  One harness at a time; not synchronised.
*/
#include "core/zoxPakFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

class LevelHarness final : public zoxPakFile {
public:
	// overlay: names the folder does not hold are looked up in the file
	// system the harness replaces (which must then be ready to answer).
	explicit LevelHarness(bool overlay = false);
	~LevelHarness();
	LevelHarness(const LevelHarness&) = delete;
	LevelHarness& operator=(const LevelHarness&) = delete;

	const std::string& Folder() const { return m_folder; }
	// Writes name (a path under the folder, folders made as needed).
	bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
	// A width x height PNG of one colour with a darker checker, at name.
	bool WriteTexture(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b);
	// levels/<name>/<name>.mxv of two textured box rooms (textures "a.png"
	// 64 x 64 red and "b.png" 32 x 16 blue in levels/<name>/textures/),
	// side by side along x with a 256 x 128 opening in the wall they share,
	// and their collision and portal trees compiled from the same boxes, and
	// the fixture logic (FixtureTriggers of zoxTRGWriter.h).
	bool WriteTwoRoomLevel(const std::string& name);

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override;
	bool FileExists(const char* name) const override;
	void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e) override;
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override;

private:
	std::string m_folder;
	std::vector<std::string> m_written;
	zoxPakFile* m_pPrevious;
	bool m_bOverlay;
};

}
