// Fuzzes the zip archive reader over in-memory archives: the pure directory
// reader, then every listed entry extracted through the same handle calls the
// virtual file system makes (jump by position, open, read whole with the
// CRC-32 check), plus the rest of the reader's operations. Nothing here may
// crash, read outside the bytes, leak, or loop without end.
#include "core/zoxZipFile.h"
#include "framework/zoxArray.h"

#include <cstdint>
#include <cstdlib>

namespace ZipFuzz {

namespace {

// Entries larger than this are read in pieces and abandoned, so that a tiny
// input claiming a huge entry costs no more than a bounded amount of work.
constexpr int64_t WHOLE_LIMIT = 1 << 20;
constexpr uint64_t PIECE_LIMIT = 4u << 20;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxArray<zoxZipFile::entry_s> entries;
	zoxZipFile::ReadDirectory(data, size, entries);

	unzFile file = unzOpenImage(data, size);
	if (!file) {
		return 0;
	}
	unz_global_info_s global;
	unzGetGlobalInfo(file, &global);
	char comment[64];
	unzGetGlobalComment(file, comment, sizeof(comment));

	for (const zoxZipFile::entry_s& entry : entries) {
		if (unzSetCurrentFileInfoPosition(file, entry.centralPos) != UNZ_OK) {
			continue;
		}
		const int64_t entrySize = entry.info.uncompressedSize;
		if (entrySize >= 0 && entrySize <= WHOLE_LIMIT) {
			uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(entrySize) + 1));
			zoxZipFile::ReadCurrentEntryWhole(file, buffer, static_cast<uint64_t>(entrySize));
			std::free(buffer);
			continue;
		}
		if (unzOpenCurrentFile(file) != UNZ_OK) {
			continue;
		}
		uint8_t extra[32];
		unzGetLocalExtrafield(file, nullptr, 0);
		unzGetLocalExtrafield(file, extra, sizeof(extra));
		uint8_t piece[65536];
		uint64_t total = 0;
		while (total < PIECE_LIMIT) {
			const int read = unzReadCurrentFile(file, piece, sizeof(piece));
			if (read <= 0) {
				break;
			}
			total += static_cast<uint64_t>(read);
		}
		unztell(file);
		unzeof(file);
		unzCloseCurrentFile(file);
	}

	// The walk and the name search over the same directory.
	if (unzGoToFirstFile(file) == UNZ_OK) {
		for (int steps = 0; steps < 64 && unzGoToNextFile(file) == UNZ_OK; ++steps) {
		}
		if (entries.Length() > 0) {
			unzLocateFile(file, entries[0].name.Length() < 256 ? entries[0].name.c_str() : "x", 0);
		}
		unzLocateFile(file, "default.cfg", 1);
	}
	unzClose(file);
	return 0;
}

} // namespace ZipFuzz
