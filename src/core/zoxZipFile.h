#pragma once
/*
  zoxZipFile: the zip archive reader behind the virtual file system. A small
  procedural library with the unz prefix: open an archive, walk its central
  directory, and extract single entries that are stored (method 0) or
  deflated (method 8, raw inflate: a whole entry read at once inflates in
  one call through libdeflate, streamed reads go through zlib).

  The archive's bytes come from one small source layer (filec_s) that serves
  either an open platform file or a memory image of the whole archive, so the
  same code reads both; over a memory image every operation is a pure
  function of the bytes. zoxZipFile::ReadDirectory is that pure form of the
  directory walk: bytes in, directory or error code out. Looking at an entry
  of a file reads its local header and data with one positioned read of the
  file's descriptor, past the C stream's buffer and without moving it.

  Rules:
  - Every failure is an error code or a null handle; the reader prints
    nothing and never stops the program. Outside data never trips an
    assertion.
  - Fields are little-endian; each 16- and 32-bit field is held sign-extended
    to 64 bits (the archive key hashes the fields as held). An archive with
    32768 or more entries (-109), or an entry whose sizes, offset or name,
    extra or comment length do not fit that signed form, is refused (-103)
    rather than read with negative sizes.
  - No encryption (-108), no multi-disk archives, no ZIP64 (-106), no method
    but stored and deflated (-107). A central record with ZIP64 sizes is
    still listed (unzGetCurrentFileInfo answers -106 with its name and
    fields, the walk goes on), but never opened.
  - Entry data IS checked against its CRC-32: unzCloseCurrentFile answers
    UNZ_CRCERROR when the whole entry was read and its CRC-32 differs, so a
    damaged archive never passes for good data.
  - Memory comes from the tagged heap "static", tagged "framework/unzip".

  Threads: none inside. A handle keeps one source position and one open
  entry, so every call on a handle is serialised by its caller (the virtual
  file system holds its mutex around open-read-close). Different handles are
  independent.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxFileHandle;

// Result codes.
constexpr int UNZ_OK = 0;
constexpr int UNZ_EOF = 0;
constexpr int UNZ_ERRNO = -1;                // a seek or read of the source failed
constexpr int UNZ_END_OF_LIST_OF_FILE = -100; // no further entry, none found, or no read buffer
constexpr int UNZ_PARAMERROR = -102;          // null handle, no open or current entry
constexpr int UNZ_BADZIPFILE = -103;          // a signature or consistency check failed
constexpr int UNZ_INTERNALERROR = -104;       // an allocation failed
constexpr int UNZ_CRCERROR = -105;            // the entry's data does not match its CRC-32
// Sound archives this reader does not read; kept apart from -103 so that the
// user is told the real reason (zoxZipFile::Reason).
constexpr int UNZ_ZIP64 = -106;               // ZIP64 fields or records
constexpr int UNZ_BADMETHOD = -107;           // compressed other than stored or deflated
constexpr int UNZ_ENCRYPTED = -108;           // the entry is encrypted
constexpr int UNZ_TOOMANYENTRIES = -109;      // 32768 entries or more

// The archive's bytes: a platform file or a memory image, exactly one set.
struct filec_s {
	zoxFileHandle* stream;
	const uint8_t* image;
	uint64_t imageSize;
	uint64_t imagePos;
	// The reader allocated the image (unzOpen in memory) and frees it on close;
	// false for an image borrowed from the caller (unzOpenImage).
	bool ownsImage;
	// Where the next read starts, kept for both kinds so that consecutive
	// reads of one entry never seek and nothing else can move it unnoticed.
	uint64_t position;
};

struct unz_global_info_s {
	uint64_t entryCount;
	uint64_t commentSize;
};

// Broken-down DOS date and time of an entry.
struct unz_date_s {
	uint32_t second;
	uint32_t minute;
	uint32_t hour;
	uint32_t day;
	uint32_t month; // 0-11
	uint32_t year;
};

// One entry's central-directory information, each field sign-extended from
// the width of its zip field.
struct unz_file_info_s {
	int64_t versionMadeBy;
	int64_t versionNeeded;
	int64_t flags;
	int64_t method;
	int64_t dosDateTime;
	int64_t crc32;
	int64_t compressedSize;
	int64_t uncompressedSize;
	int64_t nameLength;
	int64_t extraLength;
	int64_t commentLength;
	int64_t diskNumber;
	int64_t internalAttributes;
	int64_t externalAttributes;
	unz_date_s date;
};

struct unz_file_info_internal_s {
	// Relative to the start of the archive's own bytes.
	int64_t localHeaderOffset;
};

struct unzEntryRead_s;
struct unzHandle_s;
using unzFile = unzHandle_s*;

// Opens the archive at path; with inMemory the whole file is read into the
// "static" heap and the file is closed. Null when it is missing or refused;
// error (when given) then says why: -1 when it cannot be opened or read,
// -106, -109, or -103 for anything else.
unzFile unzOpen(const char* path, bool inMemory, int* error = nullptr);
// Opens an archive held by the caller, who keeps the bytes alive and
// unchanged until unzClose. Null when refused, with error as unzOpen's.
unzFile unzOpenImage(const uint8_t* image, uint64_t size, int* error = nullptr);
// A new handle over a new file stream of path, with the same archive state
// and no open entry; null when the path cannot be opened.
unzFile unzReOpen(const char* path, unzFile file);
int unzClose(unzFile file);
int unzGetGlobalInfo(unzFile file, unz_global_info_s* info);
// Number of comment bytes copied (terminated when shorter than the buffer).
int unzGetGlobalComment(unzFile file, char* buffer, uint64_t bufferSize);

int unzGoToFirstFile(unzFile file);
int unzGoToNextFile(unzFile file);
int unzGetCurrentFileInfoPosition(unzFile file, uint64_t* position);
// The current entry becomes the one whose central record is at position;
// answers 0 even when that record cannot be read (the entry is then not
// valid and cannot be opened).
int unzSetCurrentFileInfoPosition(unzFile file, uint64_t position);
// Any buffer may be null. A name shorter than its buffer is terminated.
int unzGetCurrentFileInfo(unzFile file, unz_file_info_s* info, char* name, uint64_t nameSize, void* extra,
	uint64_t extraSize, char* comment, uint64_t commentSize);
// caseSensitivity 1: exact; anything else ignores ASCII case.
int unzLocateFile(unzFile file, const char* name, int caseSensitivity);
int unzStringFileNameCompare(const char* a, const char* b, int caseSensitivity);

int unzOpenCurrentFile(unzFile file);
// Bytes produced, 0 at the end of the entry, or a negative error (a zlib
// error code passes through).
int unzReadCurrentFile(unzFile file, void* buffer, uint32_t length);
int64_t unztell(unzFile file);
int unzeof(unzFile file);
// With a null buffer the length of the open entry's local extra field.
int unzGetLocalExtrafield(unzFile file, void* buffer, uint32_t size);
// 0; UNZ_CRCERROR when the whole entry was read and did not match its CRC-32.
int unzCloseCurrentFile(unzFile file);

// Pure helpers over whole archives held in memory.
class zoxZipFile {
public:
	struct entry_s {
		zoxStr name;
		uint64_t centralPos;
		unz_file_info_s info;
	};

	// Every entry of the central directory, in order. UNZ_OK, or the first
	// error met (out then holds the entries read before it).
	static int ReadDirectory(const uint8_t* image, uint64_t size, zoxArray<entry_s>& out);
	// Unpacks the current entry of an open handle into buffer, which holds the
	// entry's uncompressed size: UNZ_OK only when every byte came out and the
	// CRC-32 matched.
	static int ReadCurrentEntryWhole(unzFile file, uint8_t* buffer, uint64_t size);
	// Opens and closes the current entry of a handle without reading it:
	// UNZ_OK when its headers agree, its compressed bytes lie inside the
	// archive and its size is one its method can produce from them (stored:
	// the same size; deflated: at most 1032 bytes per compressed byte, the
	// format's limit). Lets a reader refuse a size the archive merely claims
	// before it allocates the buffer.
	static int CheckCurrentEntry(unzFile file);
	// The current entry's local header offset (relative to the archive's own
	// bytes); -1 when there is no valid current entry.
	static int64_t CurrentLocalHeaderOffset(unzFile file);
	// unzSetCurrentFileInfoPosition for a reader that kept the record read
	// there (its fields and local header offset) when it indexed the archive:
	// the entry becomes current without reading the central record again.
	static void SetCurrentEntry(unzFile file, uint64_t position, const unz_file_info_s& info,
		int64_t localHeaderOffset);
	// Why the central record alone rules the entry out: -108, -107, -106, or
	// UNZ_OK when only opening it can tell.
	static int EntryRefusal(const unz_file_info_s& info);
	// The user's words for a refusal code: "it uses ZIP64", "compression
	// method 12 (bzip2) is not supported", "it is encrypted" ...; info names
	// the method. Empty for codes that mean damage rather than a refusal.
	static zoxStr Reason(int error, const unz_file_info_s* info);
};
