/*
 * Makes a temporary folder of level files answer for the engine's virtual file system.
 * Constructing the object creates the folder and puts the object in zox::cPakFiles; destroying it
 * puts the earlier pointer back and deletes the folder. The write methods put files on disk and
 * the read methods look there afresh on each call, so the folder's path is the state they share.
 * As an overlay, a lookup tries the folder first and then the earlier file system.
 */
#include "zoxLevelHarness.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "zoxFolderFiles.h"
#include "zoxPictureWrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace levelbuild {

// The overlay flag is set only when there is an earlier file system, so the other methods may use
// m_pPrevious on that flag alone.
LevelHarness::LevelHarness(bool overlay) : m_pPrevious(zox::cPakFiles), m_bOverlay(overlay && zox::cPakFiles) {
	std::string pattern = (std::filesystem::temp_directory_path() / "levelharness.XXXXXX").string();
	// mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy. If it
	// fails, m_folder stays empty and the destructor deletes nothing.
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back(0);
	if (mkdtemp(buffer.data())) {
		m_folder = buffer.data();
	}
	zox::cPakFiles = this;
}

LevelHarness::~LevelHarness() {
	zox::cPakFiles = m_pPrevious;
	if (!m_folder.empty()) {
		std::error_code ignored;
		std::filesystem::remove_all(m_folder, ignored);
	}
}

bool LevelHarness::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
	const std::filesystem::path path = std::filesystem::path(m_folder) / name;
	std::error_code ignored;
	std::filesystem::create_directories(path.parent_path(), ignored);
	std::FILE* file = std::fopen(path.string().c_str(), "wb");
	if (!file) {
		return false;
	}
	// An empty vector has no data to hand fwrite: an empty file is only opened.
	const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	// fclose comes first so that the file is closed even after a short write, and its result
	// counts because buffered bytes may only fail when flushed.
	return std::fclose(file) == 0 && ok;
}

bool LevelHarness::WriteTexture(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
	std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			// Squares are 8 pixels wide: pixel (8, 0) gives 1 + 0, odd and dark, while (8, 8)
			// gives 1 + 1, even and full colour.
			const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
			uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			p[0] = dark ? static_cast<uint8_t>(r / 2) : r;
			p[1] = dark ? static_cast<uint8_t>(g / 2) : g;
			p[2] = dark ? static_cast<uint8_t>(b / 2) : b;
			p[3] = 255;
		}
	}
	const std::filesystem::path path = std::filesystem::path(m_folder) / name;
	std::error_code ignored;
	std::filesystem::create_directories(path.parent_path(), ignored);
	return zoxPictureWrite::WriteRGBA("levelharness", path.string().c_str(), pixels.data(), width, height);
}

uint64_t LevelHarness::OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const {
	*out = nullptr;
	// The game's packs find a name whatever its letter case.
	const std::filesystem::path path = FindIgnoringCase(m_folder, name);
	// A name the folder holds as anything but a file (a folder, for an empty
	// name) is no file: fopen opens a folder, and its size reads as LONG_MAX.
	std::error_code notFile;
	const bool regular = std::filesystem::is_regular_file(path, notFile);
	std::FILE* file = regular ? std::fopen(path.string().c_str(), "rb") : nullptr;
	if (!file) {
		if (!regular && std::filesystem::exists(path, notFile)) {
			return nosize;
		}
		// What the folder does not hold comes from the file system underneath.
		return m_bOverlay ? m_pPrevious->OpenFile(name, out, heap) : nosize;
	}
	long size = -1;
	if (std::fseek(file, 0, SEEK_END) == 0) {
		size = std::ftell(file);
	}
	// A failed seek or ftell leaves size negative, which must be caught before it is cast to an
	// unsigned size.
	if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
		std::fclose(file);
		return nosize;
	}
	// The extra byte holds a closing zero, so text readers can treat the buffer as a string; the
	// returned size leaves it out. The harness keeps no pointer to the buffer.
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(static_cast<size_t>(size) + 1, heap));
	const size_t read = std::fread(buffer, 1, static_cast<size_t>(size), file);
	std::fclose(file);
	buffer[read] = 0;
	*out = buffer;
	return read;
}

bool LevelHarness::FileExists(const char* name) const {
	std::error_code ignored;
	return std::filesystem::is_regular_file(FindIgnoringCase(m_folder, name), ignored) ||
		(m_bOverlay && m_pPrevious->FileExists(name));
}

void LevelHarness::GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e) {
	GetFilesInDirectory(out, pattern);
}

void LevelHarness::GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) {
	if (m_bOverlay) {
		m_pPrevious->GetFilesInDirectory(out, folder);
	}
	std::error_code ignored;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder, ignored)) {
		if (!entry.is_regular_file()) {
			continue;
		}
		// Paths are made relative with forward slashes, the form in which level names are written,
		// and folder is matched as a plain prefix, so files in its subfolders are listed too.
		const std::string name = std::filesystem::relative(entry.path(), m_folder).generic_string();
		if (name.compare(0, std::strlen(folder), folder) == 0) {
			out.Add(zoxStr(name.c_str()));
		}
	}
}

}

#include "zoxBSPRoomPolygons.h"
#include "zoxTRGWriter.h"
#include "zoxMXVFixtures.h"

namespace levelbuild {

bool LevelHarness::WriteTwoRoomLevel(const std::string& name) {
	const std::string folder = "levels/" + name + "/";
	const mxvFile file = BoxRooms({{0, 0, 0, 512, 512, 256, 0}, {512, 0, 0, 1024, 512, 256, 1}}, {"a.png", "b.png"});
	// The collision and portal trees compiled from the same boxes, joined
	// through a 256 x 128 opening in the wall they share.
	zoxArray<zoxBound> boxes;
	boxes.Add(zoxBound(0, 0, 0, 512, 512, 256));
	boxes.Add(zoxBound(512, 0, 0, 1024, 512, 256));
	const std::string bsp = m_folder + "/" + folder + name + ".bsp";
	const std::string pbs = m_folder + "/" + folder + name + ".PBS";
	// The first write also creates the level's folder, which the tree writer's full paths point
	// into, so it has to stay ahead of it. The chain stops at the first failure.
	return WriteFile(folder + name + ".mxv", WriteMXV(file).bytes) &&
		WriteFile(folder + name + ".trg", WriteTRG(FixtureTriggers())) &&
		zoxBSPRoomPolygons::WriteBoxRowTrees(boxes, 256.0f, 128.0f, bsp.c_str(), pbs.c_str()) &&
		WriteTexture(folder + "textures/a.png", 64, 64, 220, 40, 40) &&
		WriteTexture(folder + "textures/b.png", 32, 16, 40, 40, 220);
}

}
