#include "core/zoxZipFile.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "platform/zoxPlatformFile.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Every allocation of the reader carries this module's tag.
#define UNZ_ALLOC(size) ::zoxTaggedMemory::Malloc((size), hb_static, "framework/unzip", __LINE__)
#define UNZ_CALLOC(size) ::zoxTaggedMemory::Calloc((size), hb_static, "framework/unzip", __LINE__)
#define UNZ_FREE(memory) ::zoxTaggedMemory::Free((memory), "framework/unzip", __LINE__)

namespace {

constexpr uint32_t END_RECORD_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr uint64_t ZIP64_LOCATOR_SIZE = 20;
// A 32-bit size or offset of all ones: the real value is in a ZIP64 field.
constexpr int64_t ZIP64_MARKER = -1;
constexpr int64_t METHOD_AES = 99;
constexpr uint64_t END_RECORD_SIZE = 22;
constexpr uint64_t CENTRAL_RECORD_SIZE = 46;
constexpr uint64_t LOCAL_HEADER_SIZE = 30;
constexpr uint32_t READ_BUFFER_SIZE = 0x10000;
constexpr uint64_t SEARCH_WINDOW = 1024;
constexpr uint64_t MAX_END_RECORD_DISTANCE = 0xffff;
constexpr uint64_t POSITION_UNKNOWN = UINT64_MAX;
constexpr int64_t FLAG_ENCRYPTED = 0x1;
constexpr int64_t FLAG_DATA_DESCRIPTOR = 0x8;

}

struct unzEntryRead_s {
	uint8_t* inputBuffer;
	z_stream inflater;
	bool inflaterReady;
	int64_t inputPos;
	int64_t localExtraOffset;
	uint32_t localExtraSize;
	int64_t localExtraPos;
	uint32_t outputCrc;
	uint32_t expectedCrc;
	int64_t compressedLeft;
	int64_t uncompressedLeft;
	// Output so far, for unztell (inflate counts its own; stored entries too).
	uint64_t produced;
	int64_t method;
	int64_t prefixBytes;
};

// What the local header of the current entry says, once it agrees with the
// central record.
struct localEntry_s {
	int64_t method;
	int64_t localExtraOffset;
	int64_t extraLength;
	int64_t dataPos;
};

struct unzHandle_s {
	filec_s source;
	unz_global_info_s globalInfo;
	int64_t prefixBytes;
	// -1 after unzSetCurrentFileInfoPosition: the index is not known there.
	int64_t entryIndex;
	int64_t entryDirPos;
	bool entryValid;
	int64_t endRecordPos;
	int64_t dirSize;
	int64_t dirOffset;
	unz_file_info_s entryInfo;
	unz_file_info_internal_s entryInternal;
	unzEntryRead_s* openEntry;
	// Whole-entry reads: libdeflate's decompressor, made at the first one,
	// and the compressed bytes of an entry read from a file (grown as needed).
	libdeflate_decompressor* decompressor;
	uint8_t* scratch;
	uint64_t scratchSize;
	// The archive's size when it was opened, for the entries' bounds.
	int64_t archiveSize;
	// The last local header found sound, by its entry's central position
	// (-1: none): looking at an entry and then reading it reads it once.
	int64_t checkedDirPos;
	localEntry_s checkedLocal;
	// Where in the archive the scratch array's bytes came from (-1: nowhere)
	// and how many there are: a local header read with its entry's data.
	int64_t aheadPos;
	uint64_t aheadSize;
};

namespace {

// ---------------------------------------------------------------------------
// Little-endian fields, widened with their sign.

uint32_t U32(const uint8_t* p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		(static_cast<uint32_t>(p[3]) << 24);
}

uint16_t U16(const uint8_t* p) {
	return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int64_t S16(const uint8_t* p) {
	return static_cast<int16_t>(U16(p));
}

int64_t S32(const uint8_t* p) {
	return static_cast<int32_t>(U32(p));
}

// ---------------------------------------------------------------------------
// The source layer.

bool SourceSeek(filec_s& source, uint64_t position) {
	if (source.image) {
		if (position > source.imageSize) {
			return false;
		}
		source.imagePos = position;
		source.position = position;
		return true;
	}
	if (!source.stream || position > static_cast<uint64_t>(INT64_MAX) ||
		!source.stream->Seek(static_cast<int64_t>(position))) {
		source.position = POSITION_UNKNOWN;
		return false;
	}
	source.position = position;
	return true;
}

// True only when every byte was read; an image is never read past its end.
bool SourceRead(filec_s& source, void* buffer, uint64_t length) {
	if (source.image) {
		if (source.imagePos > source.imageSize || length > source.imageSize - source.imagePos) {
			return false;
		}
		if (length > 0) {
			std::memcpy(buffer, source.image + source.imagePos, length);
		}
		source.imagePos += length;
		source.position = source.imagePos;
		return true;
	}
	if (!source.stream || length > static_cast<uint64_t>(INT64_MAX) ||
		!source.stream->Read(buffer, static_cast<int64_t>(length))) {
		source.position = POSITION_UNKNOWN;
		return false;
	}
	source.position += length;
	return true;
}

// Reads length bytes at position without moving the source: a file's
// positioned read goes from the page cache straight into buffer in one call,
// where a seek and a read through the C stream take two or more and copy
// through the stream's small buffer. True only when every byte was read.
bool SourceReadAt(filec_s& source, uint64_t position, void* buffer, uint64_t length) {
	std::FILE* const stream = source.stream ? source.stream->Stream() : nullptr;
	if (source.image || !stream) {
		return SourceSeek(source, position) && SourceRead(source, buffer, length);
	}
	const int descriptor = fileno(stream);
	if (descriptor < 0 || position > static_cast<uint64_t>(INT64_MAX) ||
		length > static_cast<uint64_t>(INT64_MAX) - position) {
		return false;
	}
	uint8_t* const bytes = static_cast<uint8_t*>(buffer);
	uint64_t done = 0;
	while (done < length) {
		const ssize_t read = pread(descriptor, bytes + done, static_cast<size_t>(length - done),
			static_cast<off_t>(position + done));
		if (read < 0 && errno == EINTR) {
			continue;
		}
		// An error, or the end of the file before the last byte.
		if (read <= 0) {
			return false;
		}
		done += static_cast<uint64_t>(read);
	}
	return true;
}

// -1 when the size cannot be taken.
int64_t SourceSize(filec_s& source) {
	if (source.image) {
		return source.imageSize > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(source.imageSize);
	}
	if (!source.stream || !source.stream->SeekFromEnd(0)) {
		source.position = POSITION_UNKNOWN;
		return -1;
	}
	const int64_t size = source.stream->Tell();
	source.position = size < 0 ? POSITION_UNKNOWN : static_cast<uint64_t>(size);
	return size;
}

void SourceClose(filec_s& source) {
	delete source.stream;
	source.stream = nullptr;
	if (source.image && source.ownsImage) {
		UNZ_FREE(const_cast<uint8_t*>(source.image));
	}
	source.image = nullptr;
}

// ---------------------------------------------------------------------------
// The end of the central directory.

// Absolute position of the end record nearest the end of the archive, or -1.
// Windows of 1028 bytes step back by 1024 so that a signature across a
// window edge is still seen.
int64_t unzlocal_SearchCentralDir(filec_s* source) {
	const int64_t size = SourceSize(*source);
	if (size < 0) {
		return -1;
	}
	const uint64_t archiveSize = static_cast<uint64_t>(size);
	const uint64_t maxBack = archiveSize < MAX_END_RECORD_DISTANCE ? archiveSize : MAX_END_RECORD_DISTANCE;
	uint8_t* buffer = static_cast<uint8_t*>(UNZ_ALLOC(SEARCH_WINDOW + 4));
	int64_t found = -1;
	uint64_t backRead = 4;
	while (backRead < maxBack && found < 0) {
		backRead = backRead + SEARCH_WINDOW > maxBack ? maxBack : backRead + SEARCH_WINDOW;
		const uint64_t readPos = archiveSize - backRead;
		const uint64_t readSize = backRead < SEARCH_WINDOW + 4 ? backRead : SEARCH_WINDOW + 4;
		if (!SourceSeek(*source, readPos) || !SourceRead(*source, buffer, readSize)) {
			break;
		}
		for (uint64_t i = readSize - 3; i-- > 0;) {
			if (buffer[i] == 0x50 && buffer[i + 1] == 0x4b && buffer[i + 2] == 0x05 && buffer[i + 3] == 0x06) {
				found = static_cast<int64_t>(readPos + i);
				break;
			}
		}
	}
	UNZ_FREE(buffer);
	return found;
}

// A ZIP64 end record leaves its locator right before the classic one, whose
// fields may then look sound while the directory's position does not add up.
bool HasZip64Locator(filec_s& source, int64_t endRecordPos) {
	uint8_t locator[4];
	return endRecordPos >= static_cast<int64_t>(ZIP64_LOCATOR_SIZE) &&
		SourceSeek(source, static_cast<uint64_t>(endRecordPos) - ZIP64_LOCATOR_SIZE) &&
		SourceRead(source, locator, sizeof(locator)) && U32(locator) == ZIP64_LOCATOR_SIGNATURE;
}

void SetError(int* error, int value) {
	if (error) {
		*error = value;
	}
}

// Takes the source: on refusal it is closed, and error says why.
unzFile OpenSource(filec_s source, int* error) {
	const int64_t endRecordPos = unzlocal_SearchCentralDir(&source);
	uint8_t record[END_RECORD_SIZE];
	if (endRecordPos < 0 || !SourceSeek(source, static_cast<uint64_t>(endRecordPos)) ||
		!SourceRead(source, record, sizeof(record))) {
		SetError(error, UNZ_BADZIPFILE);
		SourceClose(source);
		return nullptr;
	}
	const int64_t diskNumber = S16(record + 4);
	const int64_t dirDisk = S16(record + 6);
	const int64_t entriesOnDisk = S16(record + 8);
	const int64_t entriesTotal = S16(record + 10);
	const int64_t dirSize = S32(record + 12);
	const int64_t dirOffset = S32(record + 16);
	const uint64_t commentSize = U16(record + 20);
	// 32768 entries or more, and sizes of 2^31 or more, read as negative.
	int refusal = UNZ_OK;
	if (HasZip64Locator(source, endRecordPos) || dirSize == ZIP64_MARKER || dirOffset == ZIP64_MARKER) {
		refusal = UNZ_ZIP64;
	} else if (diskNumber != 0 || dirDisk != 0 || entriesOnDisk != entriesTotal) {
		refusal = UNZ_BADZIPFILE;
	} else if (entriesOnDisk < 0) {
		refusal = UNZ_TOOMANYENTRIES;
	} else if (dirSize < 0 || dirOffset < 0 || endRecordPos < dirOffset + dirSize) {
		refusal = UNZ_BADZIPFILE;
	}
	if (refusal != UNZ_OK) {
		SetError(error, refusal);
		SourceClose(source);
		return nullptr;
	}
	SetError(error, UNZ_OK);
	unzHandle_s* handle = static_cast<unzHandle_s*>(UNZ_CALLOC(sizeof(unzHandle_s)));
	handle->source = source;
	handle->globalInfo.entryCount = static_cast<uint64_t>(entriesOnDisk);
	handle->globalInfo.commentSize = commentSize;
	handle->prefixBytes = endRecordPos - (dirOffset + dirSize);
	handle->entryIndex = 0;
	handle->entryDirPos = 0;
	handle->entryValid = false;
	handle->endRecordPos = endRecordPos;
	handle->dirSize = dirSize;
	handle->dirOffset = dirOffset;
	handle->openEntry = nullptr;
	handle->archiveSize = SourceSize(handle->source);
	handle->checkedDirPos = -1;
	handle->aheadPos = -1;
	handle->aheadSize = 0;
	return handle;
}

// ---------------------------------------------------------------------------
// Entry information.

void UnpackDate(int64_t dosDateTime, unz_date_s& date) {
	const uint32_t value = static_cast<uint32_t>(dosDateTime);
	date.second = 2 * (value & 0x1f);
	date.minute = (value >> 5) & 0x3f;
	date.hour = (value >> 11) & 0x1f;
	date.day = (value >> 16) & 0x1f;
	date.month = ((value >> 21) & 0x0f) - 1;
	date.year = ((value >> 25) & 0x7f) + 1980;
}

// Reads one variable field of the central record into buffer: at most
// bufferSize bytes, terminated when the field is shorter than the buffer.
int ReadField(filec_s& source, uint64_t position, uint64_t fieldLength, void* buffer, uint64_t bufferSize,
	bool terminate) {
	if (!buffer || bufferSize == 0) {
		return UNZ_OK;
	}
	const uint64_t copy = fieldLength < bufferSize ? fieldLength : bufferSize;
	if (copy > 0 && (!SourceSeek(source, position) || !SourceRead(source, buffer, copy))) {
		return UNZ_ERRNO;
	}
	if (terminate && fieldLength < bufferSize) {
		static_cast<char*>(buffer)[fieldLength] = '\0';
	}
	return UNZ_OK;
}

int unzlocal_GetCurrentFileInfoInternal(unzHandle_s* handle, unz_file_info_s* info,
	unz_file_info_internal_s* internal, char* name, uint64_t nameSize, void* extra, uint64_t extraSize,
	char* comment, uint64_t commentSize) {
	if (handle->entryDirPos < 0) {
		return UNZ_ERRNO;
	}
	const uint64_t recordPos = static_cast<uint64_t>(handle->entryDirPos + handle->prefixBytes);
	uint8_t record[CENTRAL_RECORD_SIZE];
	if (!SourceSeek(handle->source, recordPos) || !SourceRead(handle->source, record, sizeof(record))) {
		return UNZ_ERRNO;
	}
	if (U32(record) != CENTRAL_SIGNATURE) {
		return UNZ_BADZIPFILE;
	}
	unz_file_info_s read{};
	read.versionMadeBy = S16(record + 4);
	read.versionNeeded = S16(record + 6);
	read.flags = S16(record + 8);
	read.method = S16(record + 10);
	read.dosDateTime = S32(record + 12);
	read.crc32 = S32(record + 16);
	read.compressedSize = S32(record + 20);
	read.uncompressedSize = S32(record + 24);
	read.nameLength = S16(record + 28);
	read.extraLength = S16(record + 30);
	read.commentLength = S16(record + 32);
	read.diskNumber = S16(record + 34);
	read.internalAttributes = S16(record + 36);
	read.externalAttributes = S32(record + 38);
	const int64_t localHeaderOffset = S32(record + 42);
	// Fields that read as negative in the signed form would walk or size
	// backwards: such entries are refused. All ones is ZIP64's marker: that
	// record is listed under its own code and never opened.
	const bool zip64 = read.compressedSize == ZIP64_MARKER || read.uncompressedSize == ZIP64_MARKER ||
		localHeaderOffset == ZIP64_MARKER;
	if (read.nameLength < 0 || read.extraLength < 0 || read.commentLength < 0 ||
		(!zip64 && (read.compressedSize < 0 || read.uncompressedSize < 0 || localHeaderOffset < 0))) {
		return UNZ_BADZIPFILE;
	}
	UnpackDate(read.dosDateTime, read.date);

	const uint64_t namePos = recordPos + CENTRAL_RECORD_SIZE;
	const uint64_t extraPos = namePos + static_cast<uint64_t>(read.nameLength);
	const uint64_t commentPos = extraPos + static_cast<uint64_t>(read.extraLength);
	int err = ReadField(handle->source, namePos, static_cast<uint64_t>(read.nameLength), name, nameSize, true);
	if (err == UNZ_OK) {
		err = ReadField(handle->source, extraPos, static_cast<uint64_t>(read.extraLength), extra, extraSize, false);
	}
	if (err == UNZ_OK) {
		err = ReadField(handle->source, commentPos, static_cast<uint64_t>(read.commentLength), comment, commentSize,
			true);
	}
	if (err != UNZ_OK) {
		return err;
	}
	if (info) {
		*info = read;
	}
	if (internal) {
		internal->localHeaderOffset = localHeaderOffset;
	}
	return zip64 ? UNZ_ZIP64 : UNZ_OK;
}

// A ZIP64 record is still current, so the walk can step over it.
int ReadCurrentIntoHandle(unzHandle_s* handle) {
	const int err =
		unzlocal_GetCurrentFileInfoInternal(handle, &handle->entryInfo, &handle->entryInternal, nullptr, 0, nullptr,
			0, nullptr, 0);
	handle->entryValid = err == UNZ_OK || err == UNZ_ZIP64;
	return err == UNZ_ZIP64 ? UNZ_OK : err;
}

int CompareNames(const char* a, const char* b, int caseSensitivity) {
	if (caseSensitivity == 1) {
		return std::strcmp(a, b);
	}
	for (;; ++a, ++b) {
		int ca = static_cast<unsigned char>(*a);
		int cb = static_cast<unsigned char>(*b);
		if (ca >= 'a' && ca <= 'z') {
			ca -= 'a' - 'A';
		}
		if (cb >= 'a' && cb <= 'z') {
			cb -= 'a' - 'A';
		}
		if (ca != cb || ca == 0) {
			return ca - cb;
		}
	}
}

}

// ---------------------------------------------------------------------------
// Opening and closing

unzFile unzOpen(const char* path, bool inMemory, int* error) {
	SetError(error, UNZ_ERRNO);
	if (!path || !zoxPlatform::cFile) {
		return nullptr;
	}
	zoxFileHandle* stream = zoxPlatform::cFile->OpenRead(path);
	if (!stream) {
		return nullptr;
	}
	filec_s source{};
	if (!inMemory) {
		source.stream = stream;
		return OpenSource(source, error);
	}
	const int64_t size = stream->Size();
	// The image is one tagged block.
	if (size < 0 || static_cast<uint64_t>(size) > zoxTaggedMemory::max_block_size || !stream->Seek(0)) {
		delete stream;
		return nullptr;
	}
	// One byte at least, so that an empty file still has an image to refuse.
	uint8_t* image = static_cast<uint8_t*>(UNZ_ALLOC(size > 0 ? static_cast<size_t>(size) : 1));
	const bool read = size == 0 || stream->Read(image, size);
	delete stream;
	if (!read) {
		UNZ_FREE(image);
		return nullptr;
	}
	source.image = image;
	source.imageSize = static_cast<uint64_t>(size);
	source.ownsImage = true;
	return OpenSource(source, error);
}

unzFile unzOpenImage(const uint8_t* image, uint64_t size, int* error) {
	if (!image && size > 0) {
		SetError(error, UNZ_PARAMERROR);
		return nullptr;
	}
	// A null image of size 0 still needs a non-null pointer to count as one.
	static const uint8_t empty = 0;
	filec_s source{};
	source.image = image ? image : &empty;
	source.imageSize = size;
	source.ownsImage = false;
	return OpenSource(source, error);
}

unzFile unzReOpen(const char* path, unzFile file) {
	if (!file || !path || !zoxPlatform::cFile) {
		return nullptr;
	}
	zoxFileHandle* stream = zoxPlatform::cFile->OpenRead(path);
	if (!stream) {
		return nullptr;
	}
	unzHandle_s* handle = static_cast<unzHandle_s*>(UNZ_ALLOC(sizeof(unzHandle_s)));
	*handle = *file;
	handle->source = filec_s{};
	handle->source.stream = stream;
	handle->source.position = POSITION_UNKNOWN;
	handle->openEntry = nullptr;
	handle->decompressor = nullptr;
	handle->scratch = nullptr;
	handle->scratchSize = 0;
	handle->checkedDirPos = -1;
	handle->aheadPos = -1;
	handle->aheadSize = 0;
	return handle;
}

int unzClose(unzFile file) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	if (file->openEntry) {
		unzCloseCurrentFile(file);
	}
	SourceClose(file->source);
	if (file->decompressor) {
		libdeflate_free_decompressor(file->decompressor);
	}
	if (file->scratch) {
		UNZ_FREE(file->scratch);
	}
	UNZ_FREE(file);
	return UNZ_OK;
}

int unzGetGlobalInfo(unzFile file, unz_global_info_s* info) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	if (info) {
		*info = file->globalInfo;
	}
	return UNZ_OK;
}

int unzGetGlobalComment(unzFile file, char* buffer, uint64_t bufferSize) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	const uint64_t commentSize = file->globalInfo.commentSize;
	const uint64_t copy = commentSize < bufferSize ? commentSize : bufferSize;
	if (!SourceSeek(file->source, static_cast<uint64_t>(file->endRecordPos) + END_RECORD_SIZE)) {
		return UNZ_ERRNO;
	}
	if (copy > 0 && (!buffer || !SourceRead(file->source, buffer, copy))) {
		return UNZ_ERRNO;
	}
	if (buffer && commentSize < bufferSize) {
		buffer[commentSize] = '\0';
	}
	return static_cast<int>(copy);
}

// ---------------------------------------------------------------------------
// Walking the directory

int unzGoToFirstFile(unzFile file) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	file->entryDirPos = file->dirOffset;
	file->entryIndex = 0;
	if (file->globalInfo.entryCount == 0) {
		file->entryValid = false;
		return UNZ_END_OF_LIST_OF_FILE;
	}
	return ReadCurrentIntoHandle(file);
}

int unzGoToNextFile(unzFile file) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	if (!file->entryValid) {
		return UNZ_END_OF_LIST_OF_FILE;
	}
	if (file->entryIndex >= 0 && static_cast<uint64_t>(file->entryIndex) + 1 >= file->globalInfo.entryCount) {
		return UNZ_END_OF_LIST_OF_FILE;
	}
	const int64_t next = file->entryDirPos + static_cast<int64_t>(CENTRAL_RECORD_SIZE) + file->entryInfo.nameLength +
		file->entryInfo.extraLength + file->entryInfo.commentLength;
	// After a jump the index is unknown; the directory's own end still bounds the walk.
	if (next >= file->dirOffset + file->dirSize) {
		return UNZ_END_OF_LIST_OF_FILE;
	}
	file->entryDirPos = next;
	if (file->entryIndex >= 0) {
		++file->entryIndex;
	}
	return ReadCurrentIntoHandle(file);
}

int unzGetCurrentFileInfoPosition(unzFile file, uint64_t* position) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	if (position) {
		*position = static_cast<uint64_t>(file->entryDirPos);
	}
	return UNZ_OK;
}

int unzSetCurrentFileInfoPosition(unzFile file, uint64_t position) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	file->entryDirPos = position > static_cast<uint64_t>(INT32_MAX) ? -1 : static_cast<int64_t>(position);
	file->entryIndex = -1;
	ReadCurrentIntoHandle(file);
	return UNZ_OK;
}

int unzGetCurrentFileInfo(unzFile file, unz_file_info_s* info, char* name, uint64_t nameSize, void* extra,
	uint64_t extraSize, char* comment, uint64_t commentSize) {
	if (!file) {
		return UNZ_PARAMERROR;
	}
	if (!file->entryValid) {
		return UNZ_PARAMERROR;
	}
	// A ZIP64 record answers its code, with its name and fields filled.
	return unzlocal_GetCurrentFileInfoInternal(file, info, nullptr, name, nameSize, extra, extraSize, comment,
		commentSize);
}

int unzStringFileNameCompare(const char* a, const char* b, int caseSensitivity) {
	return CompareNames(a ? a : "", b ? b : "", caseSensitivity);
}

int unzLocateFile(unzFile file, const char* name, int caseSensitivity) {
	constexpr uint64_t NAME_BUFFER = 256;
	if (!file || !name || std::strlen(name) >= NAME_BUFFER) {
		return UNZ_PARAMERROR;
	}
	if (!file->entryValid) {
		return UNZ_END_OF_LIST_OF_FILE;
	}
	const int64_t savedIndex = file->entryIndex;
	const int64_t savedPos = file->entryDirPos;
	int err = unzGoToFirstFile(file);
	while (err == UNZ_OK) {
		char current[NAME_BUFFER];
		// A stored name of 256 bytes or more cannot equal a shorter one.
		if (file->entryInfo.nameLength < static_cast<int64_t>(NAME_BUFFER) &&
			unzlocal_GetCurrentFileInfoInternal(file, nullptr, nullptr, current, sizeof(current), nullptr, 0,
				nullptr, 0) == UNZ_OK &&
			CompareNames(current, name, caseSensitivity) == 0) {
			return UNZ_OK;
		}
		err = unzGoToNextFile(file);
	}
	file->entryIndex = savedIndex;
	file->entryDirPos = savedPos;
	ReadCurrentIntoHandle(file);
	return UNZ_END_OF_LIST_OF_FILE;
}

// ---------------------------------------------------------------------------
// Reading one entry

namespace {

// The scratch array with room for size bytes; false when it cannot grow.
// Whatever it held is forgotten.
bool ScratchFor(unzFile file, uint64_t size) {
	file->aheadPos = -1;
	file->aheadSize = 0;
	if (size <= file->scratchSize) {
		return true;
	}
	uint8_t* grown = static_cast<uint8_t*>(UNZ_ALLOC(size));
	if (!grown) {
		return false;
	}
	if (file->scratch) {
		UNZ_FREE(file->scratch);
	}
	file->scratch = grown;
	file->scratchSize = size;
	return true;
}

// Reads the local header at position into header. With readAhead, from a
// file, the entry's name, extra field and data as the central record sizes
// them come in the same read when they fit the archive, kept in the scratch
// array for the whole-entry read that follows.
bool ReadHeaderBytes(unzFile file, uint64_t position, bool readAhead, uint8_t* header) {
	const unz_file_info_s& central = file->entryInfo;
	constexpr int64_t AHEAD_LIMIT = 64ll << 20;
	const int64_t ahead = static_cast<int64_t>(LOCAL_HEADER_SIZE) + central.nameLength +
		(central.extraLength > 0 ? central.extraLength : 0) + central.compressedSize;
	if (readAhead && !file->source.image && central.compressedSize >= 0 && central.nameLength >= 0 &&
		ahead <= AHEAD_LIMIT && file->archiveSize >= 0 && position <= static_cast<uint64_t>(file->archiveSize) &&
		static_cast<uint64_t>(ahead) <= static_cast<uint64_t>(file->archiveSize) - position &&
		ScratchFor(file, static_cast<uint64_t>(ahead))) {
		if (SourceReadAt(file->source, position, file->scratch, static_cast<uint64_t>(ahead))) {
			std::memcpy(header, file->scratch, LOCAL_HEADER_SIZE);
			file->aheadPos = static_cast<int64_t>(position);
			file->aheadSize = static_cast<uint64_t>(ahead);
			return true;
		}
	}
	return SourceSeek(file->source, position) && SourceRead(file->source, header, LOCAL_HEADER_SIZE);
}

int ReadLocalHeader(unzFile file, localEntry_s& out, bool readAhead = false) {
	if (file->checkedDirPos >= 0 && file->checkedDirPos == file->entryDirPos) {
		out = file->checkedLocal;
		return UNZ_OK;
	}
	const unz_file_info_s& central = file->entryInfo;
	const int64_t localHeaderOffset = file->entryInternal.localHeaderOffset;
	const int refusal = localHeaderOffset == ZIP64_MARKER ? UNZ_ZIP64 : zoxZipFile::EntryRefusal(central);
	if (refusal != UNZ_OK) {
		return refusal;
	}
	uint8_t header[LOCAL_HEADER_SIZE];
	if (!ReadHeaderBytes(file, static_cast<uint64_t>(localHeaderOffset + file->prefixBytes), readAhead, header)) {
		return UNZ_BADZIPFILE;
	}
	const int64_t flags = S16(header + 6);
	const int64_t method = S16(header + 8);
	const int64_t crc = S32(header + 14);
	const int64_t compressedSize = S32(header + 18);
	const int64_t uncompressedSize = S32(header + 22);
	const int64_t nameLength = S16(header + 26);
	const int64_t extraLength = S16(header + 28);
	if (U32(header) != LOCAL_SIGNATURE) {
		return UNZ_BADZIPFILE;
	}
	// Encrypted data would only come out as noise.
	if ((flags & FLAG_ENCRYPTED) != 0) {
		return UNZ_ENCRYPTED;
	}
	if (method != central.method || (method != 0 && method != 8) || nameLength != central.nameLength ||
		extraLength < 0) {
		return UNZ_BADZIPFILE;
	}
	if ((flags & FLAG_DATA_DESCRIPTOR) == 0 &&
		(crc != central.crc32 || compressedSize != central.compressedSize ||
			uncompressedSize != central.uncompressedSize)) {
		// Writers that stream (or are told to) put ZIP64 sizes in the local
		// header of even a small entry, whose central record is classic.
		const bool zip64 = compressedSize == ZIP64_MARKER || uncompressedSize == ZIP64_MARKER;
		return zip64 ? UNZ_ZIP64 : UNZ_BADZIPFILE;
	}
	out.method = method;
	out.localExtraOffset = localHeaderOffset + static_cast<int64_t>(LOCAL_HEADER_SIZE) + nameLength;
	out.extraLength = extraLength;
	out.dataPos = out.localExtraOffset + extraLength;
	file->checkedDirPos = file->entryDirPos;
	file->checkedLocal = out;
	return UNZ_OK;
}

}

int unzOpenCurrentFile(unzFile file) {
	if (!file || !file->entryValid) {
		return UNZ_PARAMERROR;
	}
	if (file->openEntry) {
		unzCloseCurrentFile(file);
	}
	localEntry_s local;
	const int err = ReadLocalHeader(file, local);
	if (err != UNZ_OK) {
		return err;
	}
	const unz_file_info_s& central = file->entryInfo;
	const int64_t method = local.method;
	unzEntryRead_s* entry = static_cast<unzEntryRead_s*>(UNZ_CALLOC(sizeof(unzEntryRead_s)));
	if (!entry) {
		return UNZ_INTERNALERROR;
	}
	entry->inputBuffer = static_cast<uint8_t*>(UNZ_ALLOC(READ_BUFFER_SIZE));
	if (!entry->inputBuffer) {
		UNZ_FREE(entry);
		return UNZ_INTERNALERROR;
	}
	entry->localExtraOffset = local.localExtraOffset;
	entry->localExtraSize = static_cast<uint32_t>(local.extraLength);
	entry->localExtraPos = 0;
	entry->inputPos = local.dataPos;
	entry->compressedLeft = central.compressedSize;
	entry->uncompressedLeft = central.uncompressedSize;
	entry->outputCrc = 0;
	entry->expectedCrc = static_cast<uint32_t>(central.crc32);
	entry->produced = 0;
	entry->method = method;
	entry->prefixBytes = file->prefixBytes;
	if (method == 8) {
		// Null allocation functions: zlib allocates for itself.
		entry->inflater.zalloc = nullptr;
		entry->inflater.zfree = nullptr;
		entry->inflater.opaque = nullptr;
		entry->inflater.next_in = nullptr;
		entry->inflater.avail_in = 0;
		// A stream that could not start would answer every read with an error;
		// say so now instead.
		if (inflateInit2(&entry->inflater, -MAX_WBITS) != Z_OK) {
			UNZ_FREE(entry->inputBuffer);
			UNZ_FREE(entry);
			return UNZ_INTERNALERROR;
		}
		entry->inflaterReady = true;
	}
	file->openEntry = entry;
	return UNZ_OK;
}

int unzReadCurrentFile(unzFile file, void* buffer, uint32_t length) {
	if (!file || !file->openEntry) {
		return UNZ_PARAMERROR;
	}
	unzEntryRead_s* entry = file->openEntry;
	if (!entry->inputBuffer) {
		return UNZ_END_OF_LIST_OF_FILE;
	}
	if (length == 0 || !buffer) {
		return 0;
	}
	// The count is answered as an int.
	uint64_t window = length < static_cast<uint32_t>(INT_MAX) ? length : static_cast<uint32_t>(INT_MAX);
	if (static_cast<uint64_t>(entry->uncompressedLeft) < window) {
		window = static_cast<uint64_t>(entry->uncompressedLeft);
	}
	if (window == 0) {
		return 0;
	}
	z_stream& stream = entry->inflater;
	stream.next_out = static_cast<Bytef*>(buffer);
	stream.avail_out = static_cast<uInt>(window);
	int count = 0;
	while (stream.avail_out > 0) {
		if (stream.avail_in == 0 && entry->compressedLeft > 0) {
			const uint64_t chunk = entry->compressedLeft < static_cast<int64_t>(READ_BUFFER_SIZE)
				? static_cast<uint64_t>(entry->compressedLeft)
				: READ_BUFFER_SIZE;
			// Consecutive refills find the source where the last one left it;
			// anything that moved it in between costs one seek.
			const uint64_t wanted = static_cast<uint64_t>(entry->inputPos + entry->prefixBytes);
			if (file->source.position != wanted && !SourceSeek(file->source, wanted)) {
				return UNZ_ERRNO;
			}
			if (!SourceRead(file->source, entry->inputBuffer, chunk)) {
				return UNZ_ERRNO;
			}
			entry->inputPos += static_cast<int64_t>(chunk);
			entry->compressedLeft -= static_cast<int64_t>(chunk);
			stream.next_in = entry->inputBuffer;
			stream.avail_in = static_cast<uInt>(chunk);
		}
		if (entry->method == 0) {
			if (stream.avail_in == 0) {
				return count;
			}
			const uInt copy = stream.avail_in < stream.avail_out ? stream.avail_in : stream.avail_out;
			std::memcpy(stream.next_out, stream.next_in, copy);
			entry->outputCrc = libdeflate_crc32(entry->outputCrc, stream.next_out, copy);
			stream.next_in += copy;
			stream.avail_in -= copy;
			stream.next_out += copy;
			stream.avail_out -= copy;
			entry->uncompressedLeft -= copy;
			entry->produced += copy;
			count += static_cast<int>(copy);
			continue;
		}
		Bytef* const before = stream.next_out;
		const int result = inflate(&stream, Z_SYNC_FLUSH);
		const uInt produced = static_cast<uInt>(stream.next_out - before);
		if (produced > 0) {
			entry->outputCrc = libdeflate_crc32(entry->outputCrc, before, produced);
		}
		entry->uncompressedLeft -= produced;
		entry->produced += produced;
		count += static_cast<int>(produced);
		if (result == Z_STREAM_END) {
			return count;
		}
		if (result != Z_OK) {
			// A raw stream never asks for a dictionary; anything positive is
			// still no success.
			return result < 0 ? result : UNZ_BADZIPFILE;
		}
	}
	return count;
}

int64_t unztell(unzFile file) {
	if (!file || !file->openEntry) {
		return UNZ_PARAMERROR;
	}
	return static_cast<int64_t>(file->openEntry->produced);
}

int unzeof(unzFile file) {
	if (!file || !file->openEntry) {
		return UNZ_PARAMERROR;
	}
	return file->openEntry->uncompressedLeft == 0 ? 1 : 0;
}

int unzGetLocalExtrafield(unzFile file, void* buffer, uint32_t size) {
	if (!file || !file->openEntry) {
		return UNZ_PARAMERROR;
	}
	const unzEntryRead_s* entry = file->openEntry;
	if (!buffer) {
		return static_cast<int>(entry->localExtraSize);
	}
	const uint32_t copy = size < entry->localExtraSize ? size : entry->localExtraSize;
	if (copy == 0) {
		return 0;
	}
	if (!SourceSeek(file->source, static_cast<uint64_t>(entry->prefixBytes + entry->localExtraOffset)) ||
		!SourceRead(file->source, buffer, copy)) {
		return UNZ_ERRNO;
	}
	return static_cast<int>(copy);
}

int unzCloseCurrentFile(unzFile file) {
	if (!file || !file->openEntry) {
		return UNZ_PARAMERROR;
	}
	unzEntryRead_s* entry = file->openEntry;
	const bool damaged = entry->uncompressedLeft == 0 && entry->outputCrc != entry->expectedCrc;
	if (entry->inputBuffer) {
		UNZ_FREE(entry->inputBuffer);
	}
	if (entry->inflaterReady) {
		inflateEnd(&entry->inflater);
	}
	UNZ_FREE(entry);
	file->openEntry = nullptr;
	return damaged ? UNZ_CRCERROR : UNZ_OK;
}

// ---------------------------------------------------------------------------
// Whole-archive helpers

int zoxZipFile::ReadDirectory(const uint8_t* image, uint64_t size, zoxArray<entry_s>& out) {
	int refusal = UNZ_BADZIPFILE;
	unzFile file = unzOpenImage(image, size, &refusal);
	if (!file) {
		return refusal;
	}
	const uint64_t count = file->globalInfo.entryCount;
	int err = UNZ_OK;
	for (uint64_t i = 0; i < count && err == UNZ_OK; ++i) {
		err = i == 0 ? unzGoToFirstFile(file) : unzGoToNextFile(file);
		if (err != UNZ_OK) {
			break;
		}
		entry_s entry;
		entry.centralPos = static_cast<uint64_t>(file->entryDirPos);
		entry.info = file->entryInfo;
		const uint64_t nameLength = static_cast<uint64_t>(file->entryInfo.nameLength);
		char* name = static_cast<char*>(UNZ_ALLOC(nameLength + 1));
		err = unzGetCurrentFileInfo(file, nullptr, name, nameLength + 1, nullptr, 0, nullptr, 0);
		if (err == UNZ_OK) {
			entry.name = name;
			out.Add(entry);
		}
		UNZ_FREE(name);
	}
	unzClose(file);
	return err;
}

namespace {

// The entry's compressed bytes: in place in a memory image, else read into
// the handle's scratch array. Null when they cannot all be had.
const uint8_t* CompressedBytes(unzFile file, int64_t dataPos, uint64_t size) {
	const uint64_t start = static_cast<uint64_t>(dataPos + file->prefixBytes);
	if (file->source.image) {
		if (start > file->source.imageSize || size > file->source.imageSize - start) {
			return nullptr;
		}
		return file->source.image + start;
	}
	// Read along with the local header already.
	if (file->aheadPos >= 0 && start >= static_cast<uint64_t>(file->aheadPos) &&
		start - static_cast<uint64_t>(file->aheadPos) <= file->aheadSize &&
		size <= file->aheadSize - (start - static_cast<uint64_t>(file->aheadPos))) {
		return file->scratch + (start - static_cast<uint64_t>(file->aheadPos));
	}
	if (!ScratchFor(file, size) || !SourceReadAt(file->source, start, file->scratch, size)) {
		return nullptr;
	}
	return file->scratch;
}

// A deflated entry inflated in one call by libdeflate; true when it gave
// exactly size bytes. Anything else (damage, short or long data, a source
// that fails) is left to the streamed reader, which answers as it always has.
bool InflateWhole(unzFile file, const localEntry_s& local, uint8_t* buffer, uint64_t size) {
	const int64_t compressed = file->entryInfo.compressedSize;
	if (compressed < 0) {
		return false;
	}
	if (!file->decompressor) {
		file->decompressor = libdeflate_alloc_decompressor();
		if (!file->decompressor) {
			return false;
		}
	}
	const uint8_t* input = CompressedBytes(file, local.dataPos, static_cast<uint64_t>(compressed));
	return input && libdeflate_deflate_decompress(file->decompressor, input, static_cast<size_t>(compressed), buffer,
						static_cast<size_t>(size), nullptr) == LIBDEFLATE_SUCCESS;
}

}

int zoxZipFile::ReadCurrentEntryWhole(unzFile file, uint8_t* buffer, uint64_t size) {
	if (!file || !file->entryValid) {
		return UNZ_PARAMERROR;
	}
	if (file->openEntry) {
		unzCloseCurrentFile(file);
	}
	localEntry_s local;
	int err = ReadLocalHeader(file, local);
	if (err != UNZ_OK) {
		return err;
	}
	if (static_cast<uint64_t>(file->entryInfo.uncompressedSize) != size) {
		return UNZ_PARAMERROR;
	}
	if (local.method == 8 && size > 0 && InflateWhole(file, local, buffer, size)) {
		return libdeflate_crc32(0, buffer, static_cast<size_t>(size)) == static_cast<uint32_t>(file->entryInfo.crc32)
			? UNZ_OK
			: UNZ_CRCERROR;
	}
	err = unzOpenCurrentFile(file);
	if (err != UNZ_OK) {
		return err;
	}
	// A buffer of another size than the entry could never be checked whole.
	if (static_cast<uint64_t>(file->openEntry->uncompressedLeft) != size) {
		unzCloseCurrentFile(file);
		return UNZ_PARAMERROR;
	}
	uint64_t done = 0;
	while (done < size) {
		const uint64_t left = size - done;
		const uint32_t piece = left < 0x40000000u ? static_cast<uint32_t>(left) : 0x40000000u;
		const int read = unzReadCurrentFile(file, buffer + done, piece);
		if (read <= 0) {
			unzCloseCurrentFile(file);
			// The data ended before its stated size.
			return read < 0 ? read : UNZ_BADZIPFILE;
		}
		done += static_cast<uint64_t>(read);
	}
	return unzCloseCurrentFile(file);
}

int zoxZipFile::CheckCurrentEntry(unzFile file) {
	constexpr int64_t DEFLATE_MAX_RATIO = 1032;
	if (!file || !file->entryValid) {
		return UNZ_PARAMERROR;
	}
	if (file->openEntry) {
		unzCloseCurrentFile(file);
	}
	// The local header, and from a file the entry's data with it, for the
	// whole-entry read that follows a look.
	localEntry_s local;
	const int err = ReadLocalHeader(file, local, true);
	if (err != UNZ_OK) {
		return err;
	}
	const int64_t compressed = file->entryInfo.compressedSize;
	const int64_t uncompressed = file->entryInfo.uncompressedSize;
	const int64_t archiveSize = file->archiveSize;
	const bool inside = archiveSize >= 0 && local.dataPos + file->prefixBytes <= archiveSize &&
		compressed <= archiveSize - (local.dataPos + file->prefixBytes);
	const bool producible = local.method == 0 ? uncompressed == compressed
											   : uncompressed <= compressed * DEFLATE_MAX_RATIO + 1024;
	return inside && producible ? UNZ_OK : UNZ_BADZIPFILE;
}

int64_t zoxZipFile::CurrentLocalHeaderOffset(unzFile file) {
	return file && file->entryValid ? file->entryInternal.localHeaderOffset : -1;
}

void zoxZipFile::SetCurrentEntry(unzFile file, uint64_t position, const unz_file_info_s& info,
	int64_t localHeaderOffset) {
	if (!file) {
		return;
	}
	file->entryDirPos = position > static_cast<uint64_t>(INT32_MAX) ? -1 : static_cast<int64_t>(position);
	file->entryIndex = -1;
	file->entryInfo = info;
	file->entryInternal.localHeaderOffset = localHeaderOffset;
	file->entryValid = file->entryDirPos >= 0;
}

int zoxZipFile::EntryRefusal(const unz_file_info_s& info) {
	if ((info.flags & FLAG_ENCRYPTED) != 0 || info.method == METHOD_AES) {
		return UNZ_ENCRYPTED;
	}
	if (info.method != 0 && info.method != 8) {
		return UNZ_BADMETHOD;
	}
	if (info.compressedSize == ZIP64_MARKER || info.uncompressedSize == ZIP64_MARKER) {
		return UNZ_ZIP64;
	}
	return UNZ_OK;
}

zoxStr zoxZipFile::Reason(int error, const unz_file_info_s* info) {
	switch (error) {
	case UNZ_ZIP64:
		return "it uses ZIP64";
	case UNZ_ENCRYPTED:
		return "it is encrypted";
	case UNZ_TOOMANYENTRIES:
		return "it has 32768 entries or more";
	case UNZ_BADMETHOD:
		break;
	default:
		return "";
	}
	// The methods everyday tools write, by their registered numbers.
	static const struct {
		int64_t method;
		const char* name;
	} names[] = {{1, "shrink"}, {2, "reduce"}, {3, "reduce"}, {4, "reduce"}, {5, "reduce"}, {6, "implode"},
		{9, "Deflate64"}, {10, "PKWARE implode"}, {12, "bzip2"}, {14, "LZMA"}, {18, "IBM TERSE"}, {19, "IBM LZ77"},
		{93, "Zstandard"}, {94, "MP3"}, {95, "XZ"}, {96, "JPEG"}, {97, "WavPack"}, {98, "PPMd"}};
	const int64_t method = info ? info->method : -1;
	for (const auto& known : names) {
		if (known.method == method) {
			return zoxStr::Format("compression method %lld (%s) is not supported", static_cast<long long>(method),
				known.name);
		}
	}
	return zoxStr::Format("compression method %lld is not supported", static_cast<long long>(method));
}
