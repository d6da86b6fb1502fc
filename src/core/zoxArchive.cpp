#include "core/zoxArchive.h"

#include "framework/zoxAssert.h"
#include "framework/zoxBitMask.h"
#include "framework/zoxDict.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Blobs may sit anywhere a caller put them (a file buffer, a chunk of another
// blob), so header fields are copied rather than read through int pointers.
int32_t LoadInt32(const unsigned char* at) {
	int32_t value;
	std::memcpy(&value, at, sizeof(value));
	return value;
}

void StoreInt32(unsigned char* at, int32_t value) {
	std::memcpy(at, &value, sizeof(value));
}

int32_t SwapInt32(int32_t value) {
	return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

void SwapInt32At(unsigned char* at) {
	StoreInt32(at, SwapInt32(LoadInt32(at)));
}

int32_t OffsetAt(const unsigned char* blob, int64_t index) {
	return LoadInt32(blob + 4 + 4 * index);
}

int64_t RoundUp64(int64_t size) {
	return (size + zoxArchive::ALIGNMENT - 1) & ~int64_t(zoxArchive::ALIGNMENT - 1);
}

// A header is read in the order where offset[0] is the header size its count
// needs; that tells a blob in this machine's order from one in the other.
bool PlausibleHeader(int32_t count, int32_t firstOffset) {
	return count >= 0 && firstOffset == zoxArchive::HeaderSize(count);
}

// The count whose offsets are to be swapped, or -1 when neither reading of
// the header holds together.
int64_t SwappableCount(const unsigned char* blob) {
	const int32_t count = LoadInt32(blob);
	const int32_t firstOffset = LoadInt32(blob + 4);
	if (PlausibleHeader(count, firstOffset)) {
		return count;
	}
	if (PlausibleHeader(SwapInt32(count), SwapInt32(firstOffset))) {
		return SwapInt32(count);
	}
	return -1;
}

void SwapHeader(unsigned char* blob, int64_t count) {
	SwapInt32At(blob);
	for (int64_t i = 0; i <= count; ++i) {
		SwapInt32At(blob + 4 + 4 * i);
	}
}

// Whether every offset after the first rises (or stays) and is 8-aligned,
// four at a time: a load checks the header of every object it reads, and a
// sound header needs no answer but yes.
bool OffsetsRiseAligned(const unsigned char* blob, int64_t count) {
	using quad_t = int32_t __attribute__((vector_size(16)));
	quad_t faults = {0, 0, 0, 0};
	const auto check = [&](int64_t i) {
		quad_t offsets;
		quad_t previous;
		std::memcpy(&offsets, blob + 4 + 4 * i, sizeof(offsets));
		std::memcpy(&previous, blob + 4 * i, sizeof(previous));
		faults |= (offsets < previous) | (offsets & (zoxArchive::ALIGNMENT - 1));
	};
	if (count >= 4) {
		for (int64_t i = 1; i + 3 < count; i += 4) {
			check(i);
		}
		// The last four, overlapping those before: a check twice is the same check.
		check(count - 3);
		// Two words, not four lanes, to look at.
		uint64_t words[2];
		std::memcpy(words, &faults, sizeof(words));
		return (words[0] | words[1]) == 0;
	}
	int32_t fault = 0;
	for (int64_t i = 1; i <= count; ++i) {
		const int32_t offset = OffsetAt(blob, i);
		fault |= static_cast<int32_t>(offset < OffsetAt(blob, i - 1)) | (offset & (zoxArchive::ALIGNMENT - 1));
	}
	return fault == 0;
}

// Every check Validate makes, passed: a sound header answers yes in one
// sweep; anything else is left to Validate's walk to name.
bool SoundHeader(const unsigned char* data, size_t length) {
	if (length < static_cast<size_t>(zoxArchive::EMPTY_SIZE)) {
		return false;
	}
	const int32_t count = LoadInt32(data);
	if (count < 0) {
		return false;
	}
	const int64_t header = zoxArchive::HeaderSize(count);
	// Its offsets rise from the header, so the last one bounds them all.
	return static_cast<uint64_t>(header) <= length && OffsetAt(data, 0) == header &&
		OffsetsRiseAligned(data, count) && static_cast<uint64_t>(OffsetAt(data, count)) <= length;
}

// Text at byte 8 of a dictionary chunk (the record of a one-record data set),
// or null when the chunk holds no terminated text there.
const char* DictText(const unsigned char* chunk, int size) {
	const int start = zoxArchiveDataSet::HEADER_SIZE;
	if (chunk == nullptr || size <= start || std::memchr(chunk + start, 0, size - start) == nullptr) {
		return nullptr;
	}
	return reinterpret_cast<const char*>(chunk + start);
}

}

// ---------------------------------------------------------------------------
// zoxArchive: construction and ownership

zoxArchive::zoxArchive(unsigned char* data) : m_pData(data), m_bAllocated(false), m_nCurrentBlock(-1) {
	zoxAssert(m_pData);
}

zoxArchive::zoxArchive(const zoxArchive& other) : m_pData(nullptr), m_bAllocated(false), m_nCurrentBlock(-1) {
	if (other.m_pData) {
		TakeCopy(other.m_pData, other.GetTotalSize(), other.m_nCurrentBlock);
	}
}

zoxArchive& zoxArchive::operator=(const zoxArchive& other) {
	Copy(other);
	return *this;
}

zoxArchive& zoxArchive::operator=(const zoxArchive* other) {
	if (other == nullptr) {
		zoxAssertion::Assert("m_pData", __FILE__, __LINE__);
		Release();
		m_nCurrentBlock = -1;
		return *this;
	}
	Copy(*other);
	return *this;
}

void zoxArchive::Copy(const zoxArchive& other) {
	if (&other == this || (m_pData != nullptr && other.m_pData == m_pData)) {
		return;
	}
	if (other.m_pData == nullptr) {
		zoxAssertion::Assert("m_pData", __FILE__, __LINE__);
		Release();
		m_nCurrentBlock = -1;
		return;
	}
	TakeCopy(other.m_pData, other.GetTotalSize(), other.m_nCurrentBlock);
}

void zoxArchive::Release() {
	if (m_bAllocated) {
		delete[] m_pData;
	}
	m_pData = nullptr;
	m_bAllocated = false;
	m_iCapacity = 0;
}

// The new blob is made before the old one goes: data may point into it.
void zoxArchive::TakeCopy(const unsigned char* data, int32_t size, int32_t currentBlock) {
	unsigned char* copy = new unsigned char[size];
	std::memcpy(copy, data, size);
	Release();
	m_pData = copy;
	m_bAllocated = true;
	m_iCapacity = size;
	m_nCurrentBlock = currentBlock;
}

void zoxArchive::Init() {
	Release();
	m_pData = new unsigned char[EMPTY_SIZE]();
	StoreInt32(m_pData, 0);
	StoreInt32(m_pData + 4, EMPTY_SIZE);
	m_bAllocated = true;
	m_iCapacity = EMPTY_SIZE;
	m_nCurrentBlock = -1;
}

// ---------------------------------------------------------------------------
// Checked reading of outside blobs

archiveError_e zoxArchive::Validate(const unsigned char* data, size_t length) {
	if (data == nullptr) {
		return ARCHIVE_ERROR_NO_DATA;
	}
	if (SoundHeader(data, length)) {
		return ARCHIVE_OK;
	}
	if (length < static_cast<size_t>(EMPTY_SIZE)) {
		return ARCHIVE_ERROR_TRUNCATED;
	}
	const int32_t count = LoadInt32(data);
	if (count < 0) {
		return ARCHIVE_ERROR_BAD_COUNT;
	}
	const int64_t header = HeaderSize(count);
	if (static_cast<uint64_t>(header) > length) {
		return ARCHIVE_ERROR_TRUNCATED;
	}
	// The header failed the sweep: the walk names the first fault.
	int64_t previous = header;
	for (int64_t i = 0; i <= count; ++i) {
		const int32_t offset = OffsetAt(data, i);
		if (i == 0 ? offset != header : (offset < previous || offset % ALIGNMENT != 0)) {
			return ARCHIVE_ERROR_BAD_OFFSET;
		}
		if (static_cast<uint64_t>(offset) > length) {
			return ARCHIVE_ERROR_OUT_OF_BOUNDS;
		}
		previous = offset;
	}
	return ARCHIVE_OK;
}

archiveError_e zoxArchive::Open(unsigned char* data, size_t length, zoxArchive& out) {
	const archiveError_e error = Validate(data, length);
	if (error != ARCHIVE_OK) {
		return error;
	}
	// Reading a part of out's own blob in place would free it under itself.
	const bool insideOwnBlob = out.m_bAllocated && data >= out.m_pData && data < out.m_pData + out.GetTotalSize();
	zoxAssert(!insideOwnBlob);
	if (insideOwnBlob) {
		return ARCHIVE_ERROR_NO_DATA;
	}
	out.Release();
	out.m_pData = data;
	out.m_nCurrentBlock = -1;
	return ARCHIVE_OK;
}

archiveError_e zoxArchive::OpenCopy(const unsigned char* data, size_t length, zoxArchive& out) {
	const archiveError_e error = Validate(data, length);
	if (error != ARCHIVE_OK) {
		return error;
	}
	const int32_t total = OffsetAt(data, LoadInt32(data));
	out.TakeCopy(data, total, -1);
	return ARCHIVE_OK;
}

archiveError_e zoxArchive::ReadFromFile(const zoxStr& path, bool relative, zoxArchive& out) {
	if (zoxPlatform::cFile == nullptr) {
		return ARCHIVE_ERROR_FILE;
	}
	const zoxStr fullPath = relative ? zoxStr::FormatPath(path.c_str()) : path;
	unsigned char* buffer = nullptr;
	const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(fullPath.c_str(), &buffer);
	if (size < 0) {
		return ARCHIVE_ERROR_FILE;
	}
	const archiveError_e error =
		buffer == nullptr ? ARCHIVE_ERROR_TRUNCATED : OpenCopy(buffer, static_cast<size_t>(size), out);
	std::free(buffer);
	return error;
}

const char* zoxArchive::ErrorText(archiveError_e error) {
	switch (error) {
	case ARCHIVE_OK:
		return "no error";
	case ARCHIVE_ERROR_NO_DATA:
		return "no data";
	case ARCHIVE_ERROR_TRUNCATED:
		return "shorter than its header";
	case ARCHIVE_ERROR_BAD_COUNT:
		return "negative chunk count";
	case ARCHIVE_ERROR_BAD_OFFSET:
		return "broken chunk offsets";
	case ARCHIVE_ERROR_OUT_OF_BOUNDS:
		return "chunks reach past the end";
	case ARCHIVE_ERROR_NO_CHUNK:
		return "missing chunk";
	case ARCHIVE_ERROR_FILE:
		return "file cannot be read";
	}
	return "unknown error";
}

// ---------------------------------------------------------------------------
// Lookups

int32_t zoxArchive::GetBlockCount() const {
	zoxAssert(m_pData);
	return m_pData ? LoadInt32(m_pData) : 0;
}

int32_t zoxArchive::GetTotalSize() const {
	zoxAssert(m_pData);
	if (m_pData == nullptr) {
		return 0;
	}
	return OffsetAt(m_pData, LoadInt32(m_pData));
}

void zoxArchive::ToRawData(unsigned char** data, int* size) {
	zoxAssert(m_pData);
	zoxAssert(data);
	zoxAssert(size);
	if (m_pData == nullptr || data == nullptr || size == nullptr) {
		return;
	}
	*data = m_pData;
	*size = GetTotalSize();
}

bool zoxArchive::CheckLookup(int block) const {
	zoxAssert(m_pData);
	if (m_pData == nullptr) {
		return false;
	}
	zoxAssert(block >= 0);
	zoxAssert(block < GetBlockCount());
	return block >= 0 && block < GetBlockCount();
}

int32_t zoxArchive::GetOffset(int block, int* size) {
	if (!CheckLookup(block)) {
		if (size) {
			*size = 0;
		}
		return 0;
	}
	const int32_t offset = OffsetAt(m_pData, block);
	if (size) {
		*size = OffsetAt(m_pData, block + 1) - offset;
	}
	return offset;
}

unsigned char* zoxArchive::GetChunk(int block, int* size) {
	if (!CheckLookup(block)) {
		if (size) {
			*size = 0;
		}
		return nullptr;
	}
	m_nCurrentBlock = block;
	return m_pData + GetOffset(block, size);
}

unsigned char* zoxArchive::GetChunk(unsigned char* base, int block, int* size) {
	if (!CheckLookup(block)) {
		if (size) {
			*size = 0;
		}
		return nullptr;
	}
	return base + GetOffset(block, size);
}

archiveError_e zoxArchive::OpenChunk(int block, zoxArchive& out) {
	if (&out == this || m_pData == nullptr || block < 0 || block >= LoadInt32(m_pData)) {
		zoxAssert(&out != this);
		return ARCHIVE_ERROR_NO_CHUNK;
	}
	// The block is known to exist: its bounds are read straight from the header.
	m_nCurrentBlock = block;
	const int32_t start = OffsetAt(m_pData, block);
	unsigned char* const data = m_pData + start;
	const size_t length = static_cast<size_t>(OffsetAt(m_pData, block + 1) - start);
	// What Open does for a sound chunk and an archive owning nothing, in line:
	// a load opens every object's chunk.
	if (!out.m_bAllocated && SoundHeader(data, length)) {
		out.m_pData = data;
		out.m_iCapacity = 0;
		out.m_nCurrentBlock = -1;
		return ARCHIVE_OK;
	}
	return Open(data, length, out);
}

archiveError_e zoxArchive::OpenNextChunk(zoxArchive& out) {
	if (m_nCurrentBlock < -1 || m_nCurrentBlock == INT32_MAX) {
		return ARCHIVE_ERROR_NO_CHUNK;
	}
	return OpenChunk(m_nCurrentBlock + 1, out);
}

// ---------------------------------------------------------------------------
// Writing

void zoxArchive::Clear() {
	if (!m_bAllocated || m_pData == nullptr || m_iCapacity < EMPTY_SIZE) {
		Init();
		return;
	}
	StoreInt32(m_pData, 0);
	StoreInt32(m_pData + 4, EMPTY_SIZE);
	m_nCurrentBlock = -1;
}

int32_t zoxArchive::AddArchive(zoxArchive& nested) {
	unsigned char* data = nullptr;
	int size = 0;
	nested.ToRawData(&data, &size);
	return AddChunk(data, size);
}

int32_t zoxArchive::AddChunk(const unsigned char* chunk, int size) {
	bool usable = true;
	zoxAssert(m_pData);
	usable = usable && m_pData != nullptr;
	zoxAssert(size >= 0);
	usable = usable && size >= 0;
	zoxAssert(chunk);
	usable = usable && chunk != nullptr;
	zoxAssert(m_bAllocated);
	usable = usable && m_bAllocated;
	if (!usable) {
		return -1;
	}

	const int32_t count = LoadInt32(m_pData);
	const int64_t oldHeader = HeaderSize(count);
	const int64_t newHeader = HeaderSize(int64_t(count) + 1);
	const int64_t payload = OffsetAt(m_pData, count) - oldHeader;
	const int64_t total = newHeader + payload + RoundUp64(size);
	// Counts and offsets are 32-bit signed in the stored form.
	const bool fitsFormat = total <= INT32_MAX;
	zoxAssert(fitsFormat);
	if (!fitsFormat) {
		return -1;
	}

	// The blob keeps spare room, grown by doubling, so that a record of many
	// chunks is built in linear time: each chunk then only moves the chunks
	// before it up by the header's growth (0 or 8 bytes) instead of copying
	// the whole blob into a new one.
	unsigned char* blob = m_pData;
	unsigned char* grown = nullptr;
	int64_t capacity = m_iCapacity;
	// chunk may point into the blob: then it is read from the old blob,
	// which stays untouched until the new one is complete.
	const uintptr_t start = reinterpret_cast<uintptr_t>(m_pData);
	const uintptr_t from = reinterpret_cast<uintptr_t>(chunk);
	const bool aliases = from < start + static_cast<uintptr_t>(m_iCapacity) && from + static_cast<uintptr_t>(size) > start;
	if (total > m_iCapacity || aliases) {
		// A copy for aliasing alone keeps the size: growing it each time
		// would double the blob on every self-copied chunk. Every byte up to
		// the total is written below: the room is not cleared.
		capacity = total > m_iCapacity ? std::max<int64_t>(total, std::min<int64_t>(2 * m_iCapacity, INT32_MAX))
									   : m_iCapacity;
		grown = new unsigned char[capacity];
		std::memcpy(grown, m_pData, oldHeader + payload);
		blob = grown;
	}
	const int64_t shift = newHeader - oldHeader;
	if (shift != 0) {
		std::memmove(blob + newHeader, blob + oldHeader, payload);
		for (int32_t i = 0; i <= count; ++i) {
			StoreInt32(blob + 4 + 4 * i, OffsetAt(blob, i) + static_cast<int32_t>(shift));
		}
	}
	StoreInt32(blob + 4 + 4 * (int64_t(count) + 1), static_cast<int32_t>(total));
	// The header's padding and the chunk's are each under 8 bytes: plain
	// stores rather than calls, as a record adds a chunk per field. The
	// chunk's last word is cleared before the chunk is copied over its start.
	const int64_t offsetsEnd = 4 * (int64_t(count) + 3);
	if (newHeader > offsetsEnd) {
		StoreInt32(blob + offsetsEnd, 0);
	}
	const int64_t chunkStart = newHeader + payload;
	if (total > chunkStart) {
		const uint64_t zero = 0;
		std::memcpy(blob + total - sizeof(zero), &zero, sizeof(zero));
	}
	std::memcpy(blob + chunkStart, chunk, size);
	StoreInt32(blob, count + 1);
	if (grown != nullptr) {
		delete[] m_pData;
		m_pData = grown;
		m_iCapacity = capacity;
	}
	return count;
}

void zoxArchive::Reserve(int64_t capacity) {
	if (m_pData == nullptr || !m_bAllocated || capacity <= m_iCapacity || capacity > INT32_MAX) {
		return;
	}
	unsigned char* grown = new unsigned char[capacity];
	const int64_t total = OffsetAt(m_pData, LoadInt32(m_pData));
	std::memcpy(grown, m_pData, total);
	delete[] m_pData;
	m_pData = grown;
	m_iCapacity = capacity;
}

int32_t zoxArchive::AddChunks(const unsigned char* const* chunks, const int* sizes, int32_t added) {
	bool usable = m_pData != nullptr && m_bAllocated && added >= 0;
	zoxAssert(usable);
	int64_t chunkBytes = 0;
	for (int32_t i = 0; usable && i < added; ++i) {
		usable = chunks[i] != nullptr && sizes[i] >= 0;
		chunkBytes += usable ? RoundUp64(sizes[i]) : 0;
	}
	zoxAssert(usable);
	if (!usable) {
		return -1;
	}
	const int32_t count = LoadInt32(m_pData);
	const int64_t oldHeader = HeaderSize(count);
	const int64_t newHeader = HeaderSize(int64_t(count) + added);
	const int64_t payload = OffsetAt(m_pData, count) - oldHeader;
	const int64_t total = newHeader + payload + chunkBytes;
	const bool fitsFormat = total <= INT32_MAX;
	zoxAssert(fitsFormat);
	if (!fitsFormat) {
		return -1;
	}
	// An emptied blob with room (Clear keeps the room of the record before)
	// takes them in place; otherwise a new blob, as the chunks may lie in
	// this one. Every byte up to the total is written: the room is not cleared.
	const uintptr_t start = reinterpret_cast<uintptr_t>(m_pData);
	const uintptr_t end = start + static_cast<uintptr_t>(m_iCapacity);
	bool inPlace = count == 0 && total <= m_iCapacity;
	for (int32_t i = 0; inPlace && i < added; ++i) {
		const uintptr_t from = reinterpret_cast<uintptr_t>(chunks[i]);
		inPlace = from >= end || from + static_cast<uintptr_t>(sizes[i]) <= start;
	}
	const int64_t capacity = std::max<int64_t>(total, m_iCapacity);
	unsigned char* blob = inPlace ? m_pData : new unsigned char[capacity];
	const int64_t shift = newHeader - oldHeader;
	std::memcpy(blob + newHeader, m_pData + oldHeader, payload);
	for (int32_t i = 0; i <= count; ++i) {
		StoreInt32(blob + 4 + 4 * i, OffsetAt(m_pData, i) + static_cast<int32_t>(shift));
	}
	int64_t at = newHeader + payload;
	for (int32_t i = 0; i < added; ++i) {
		std::memcpy(blob + at, chunks[i], sizes[i]);
		const int64_t padded = RoundUp64(sizes[i]);
		std::memset(blob + at + sizes[i], 0, padded - sizes[i]);
		at += padded;
		StoreInt32(blob + 4 + 4 * (int64_t(count) + 1 + i), static_cast<int32_t>(at));
	}
	const int64_t offsetsEnd = 4 * (int64_t(count) + added + 2);
	std::memset(blob + offsetsEnd, 0, newHeader - offsetsEnd);
	StoreInt32(blob, count + added);
	if (!inPlace) {
		delete[] m_pData;
		m_pData = blob;
		m_iCapacity = capacity;
	}
	return count;
}

void zoxArchive::CopyChunk(zoxArchive& other, int block) {
	int size = 0;
	const unsigned char* chunk = other.GetChunk(block, &size);
	if (chunk) {
		AddChunk(chunk, size);
	}
}

int32_t zoxArchive::AddString(const char* text) {
	const char* stored = text ? text : "";
	const size_t length = std::strlen(stored);
	const bool fitsFormat = length < static_cast<size_t>(INT32_MAX);
	zoxAssert(fitsFormat);
	if (!fitsFormat) {
		return -1;
	}
	return AddChunk(reinterpret_cast<const unsigned char*>(stored), static_cast<int>(length + 1));
}

const char* zoxArchive::NextString() {
	const int32_t saved = m_nCurrentBlock;
	int size = 0;
	const unsigned char* chunk = NextChunk(&size);
	if (chunk == nullptr || std::memchr(chunk, 0, size) == nullptr) {
		m_nCurrentBlock = saved;
		return nullptr;
	}
	return reinterpret_cast<const char*>(chunk);
}

zoxArchive& zoxArchive::operator<<=(const zoxArchiveDataSet& dataSet) {
	AddChunk(dataSet.m_pData, dataSet.m_pData ? dataSet.GetSize() : 0);
	return *this;
}

// ---------------------------------------------------------------------------
// Dictionary form

zoxArchive& zoxArchive::operator<<=(const zoxDict& dict) {
	zoxArchive pairs;
	pairs.Init();
	for (const zoxHashKey& entry : dict) {
		const zoxStr* texts[] = {&entry.Key(), &entry.Value()};
		for (const zoxStr* text : texts) {
			zoxArchiveDataSet record;
			record.Init();
			record.AddChunk(reinterpret_cast<const unsigned char*>(text->c_str()), text->Length() + 1);
			pairs <<= record;
		}
	}
	AddChunk(pairs.m_pData, pairs.GetTotalSize());
	return *this;
}

bool zoxArchive::ParseDict(zoxDict& dict) {
	if (m_pData == nullptr) {
		return false;
	}
	const int32_t pairCount = GetBlockCount() / 2;
	for (int32_t i = 0; i < pairCount; ++i) {
		int keySize = 0;
		int valueSize = 0;
		const unsigned char* keyChunk = GetChunk(2 * i, &keySize);
		const unsigned char* valueChunk = GetChunk(2 * i + 1, &valueSize);
		const char* key = DictText(keyChunk, keySize);
		const char* value = DictText(valueChunk, valueSize);
		if (key == nullptr || value == nullptr) {
			return false;
		}
		dict.Add(key, value);
	}
	return true;
}

bool operator>>=(zoxDict& dict, zoxArchive& archive) {
	zoxArchive pairs;
	if (archive.OpenNextChunk(pairs) != ARCHIVE_OK) {
		return false;
	}
	return pairs.ParseDict(dict);
}

// ---------------------------------------------------------------------------
// Bit-mask form

zoxArchive& operator<<=(zoxArchive& archive, zoxBitMask<unsigned char>& mask) {
	zoxArchive bytes;
	bytes.Init();
	if (mask.Bytes() != nullptr) {
		const bool fitsFormat = mask.ByteCount() < static_cast<uint64_t>(INT32_MAX);
		zoxAssert(fitsFormat);
		if (fitsFormat) {
			bytes.AddChunk(mask.Bytes(), static_cast<int>(mask.ByteCount()));
		}
	}
	archive.AddChunk(bytes.m_pData, bytes.GetTotalSize());
	return archive;
}

bool operator>>=(zoxBitMask<unsigned char>& mask, zoxArchive& archive) {
	zoxArchive bytes;
	if (archive.OpenNextChunk(bytes) != ARCHIVE_OK) {
		return false;
	}
	if (bytes.GetBlockCount() == 0) {
		return true;
	}
	int size = 0;
	const unsigned char* chunk = bytes.GetChunk(0, &size);
	// An empty chunk comes from a damaged file, not from the writer above.
	if (size <= 0) {
		return false;
	}
	return mask.Load(chunk, static_cast<uint64_t>(size));
}

// ---------------------------------------------------------------------------
// Byte order and files

void zoxArchive::EndianSwap() {
	zoxAssert(m_pData);
	if (m_pData == nullptr) {
		return;
	}
	const int64_t count = SwappableCount(m_pData);
	if (count < 0) {
		SwapInt32At(m_pData);
		return;
	}
	SwapHeader(m_pData, count);
}

bool zoxArchive::EndianSwap(unsigned char* data, size_t length) {
	if (data == nullptr || length < static_cast<size_t>(EMPTY_SIZE)) {
		return false;
	}
	const int64_t count = SwappableCount(data);
	if (count < 0 || static_cast<uint64_t>(4 * (count + 2)) > length) {
		return false;
	}
	SwapHeader(data, count);
	return true;
}

bool zoxArchive::WriteToFile(const zoxStr& path, bool relative) {
	zoxAssert(m_pData);
	if (m_pData == nullptr || zoxPlatform::cFile == nullptr) {
		return false;
	}
	const zoxStr fullPath = relative ? zoxStr::FormatPath(path.c_str()) : path;
	zoxFileHandle* file = zoxPlatform::cFile->OpenReplace(fullPath.c_str());
	if (file == nullptr) {
		return false;
	}
	// A save replaces the old one whole or not at all (a failed write warns).
	bool written = file->Write(m_pData, GetTotalSize());
	written = file->Finish() && written;
	delete file;
	return written;
}

// ---------------------------------------------------------------------------
// zoxArchiveDataSet

zoxArchiveDataSet::zoxArchiveDataSet() : m_pData(nullptr), m_pRecords(nullptr), m_iCapacity(0) {}

zoxArchiveDataSet::zoxArchiveDataSet(int chunkSize, int chunkCount)
	: m_pData(nullptr), m_pRecords(nullptr), m_iCapacity(0) {
	const int64_t bytes = HEADER_SIZE + int64_t(chunkSize) * chunkCount;
	const bool fitsFormat = chunkSize >= 0 && chunkCount >= 0 && bytes <= INT32_MAX;
	zoxAssert(fitsFormat);
	if (!fitsFormat) {
		return;
	}
	m_pData = new unsigned char[bytes]();
	m_iCapacity = static_cast<int32_t>(bytes);
	SetChunkSize(chunkSize);
	SetChunkCount(chunkCount);
}

zoxArchiveDataSet::zoxArchiveDataSet(unsigned char* data) : m_pData(data), m_pRecords(nullptr), m_iCapacity(0) {
	zoxAssert(m_pData);
	if (m_pData) {
		m_pRecords = m_pData + HEADER_SIZE;
	}
}

zoxArchiveDataSet::~zoxArchiveDataSet() {
	Release();
}

void zoxArchiveDataSet::Release() {
	if (m_iCapacity != 0) {
		delete[] m_pData;
	}
	m_pData = nullptr;
	m_pRecords = nullptr;
	m_iCapacity = 0;
}

archiveError_e zoxArchiveDataSet::Open(unsigned char* data, size_t length, zoxArchiveDataSet& out) {
	if (data == nullptr) {
		return ARCHIVE_ERROR_NO_DATA;
	}
	if (length < static_cast<size_t>(HEADER_SIZE)) {
		return ARCHIVE_ERROR_TRUNCATED;
	}
	const int32_t size = LoadInt32(data);
	const int32_t count = LoadInt32(data + 4);
	if (size < 0 || count < 0) {
		return ARCHIVE_ERROR_BAD_COUNT;
	}
	if (static_cast<uint64_t>(HEADER_SIZE + int64_t(size) * count) > length) {
		return ARCHIVE_ERROR_OUT_OF_BOUNDS;
	}
	if (out.m_pData != data) {
		out.Release();
	}
	out.m_pData = data;
	out.m_pRecords = data + HEADER_SIZE;
	return ARCHIVE_OK;
}

void zoxArchiveDataSet::SetChunkSize(int size) {
	zoxAssert(m_pData);
	if (m_pData) {
		StoreInt32(m_pData, size);
	}
}

void zoxArchiveDataSet::SetChunkCount(int count) {
	zoxAssert(m_pData);
	if (m_pData) {
		StoreInt32(m_pData + 4, count);
	}
}

int32_t zoxArchiveDataSet::GetChunkSize() const {
	return m_pData ? LoadInt32(m_pData) : 0;
}

int32_t zoxArchiveDataSet::GetChunkCount() const {
	return m_pData ? LoadInt32(m_pData + 4) : 0;
}

unsigned char* zoxArchiveDataSet::GetChunk(int* size) {
	zoxAssert(m_pData);
	if (size) {
		*size = m_pData ? GetChunkSize() * GetChunkCount() : 0;
	}
	return m_pData ? m_pData + HEADER_SIZE : nullptr;
}

void zoxArchiveDataSet::Init() {
	Release();
	m_pData = new unsigned char[HEADER_SIZE]();
	m_iCapacity = HEADER_SIZE;
}

int32_t zoxArchiveDataSet::GetSize() const {
	zoxAssert(m_pData);
	return m_pData ? HEADER_SIZE + GetChunkSize() * GetChunkCount() : 0;
}

void zoxArchiveDataSet::ToRawData(unsigned char** data, int* size) {
	zoxAssert(m_pData);
	zoxAssert(data);
	zoxAssert(size);
	if (m_pData == nullptr || data == nullptr || size == nullptr) {
		return;
	}
	*data = m_pData;
	*size = GetSize();
}

int32_t zoxArchiveDataSet::AddChunk(const unsigned char* chunk, int size) {
	bool usable = true;
	zoxAssert(m_pData);
	usable = usable && m_pData != nullptr;
	zoxAssert(size > 0);
	usable = usable && size > 0;
	zoxAssert(chunk);
	usable = usable && chunk != nullptr;
	if (!usable) {
		return -1;
	}

	const int32_t count = GetChunkCount();
	if (count == 0) {
		SetChunkSize(size);
	} else {
		// A differing record still takes the next place: the count grows and
		// every record keeps the first one's size.
		zoxAssert(GetChunkSize() == size);
	}
	const int64_t used = HEADER_SIZE + int64_t(GetChunkSize()) * count;
	const int64_t needed = used + size;
	const bool fitsFormat = needed <= INT32_MAX;
	zoxAssert(fitsFormat);
	if (!fitsFormat) {
		return -1;
	}
	if (m_iCapacity < needed) {
		const int64_t capacity = std::min<int64_t>(std::max<int64_t>(needed, 2 * int64_t(m_iCapacity)), INT32_MAX);
		unsigned char* blob = new unsigned char[capacity]();
		std::memcpy(blob, m_pData, used);
		if (m_iCapacity != 0) {
			delete[] m_pData;
		}
		m_pData = blob;
		m_pRecords = nullptr;
		m_iCapacity = static_cast<int32_t>(capacity);
	}
	std::memcpy(m_pData + used, chunk, size);
	SetChunkCount(count + 1);
	return count;
}

zoxArchiveDataSet& zoxArchiveDataSet::operator=(zoxArchiveDataSet* other) {
	if (other == this || (other != nullptr && other->m_pData == m_pData)) {
		return *this;
	}
	zoxAssert(other && other->m_pData);
	if (other == nullptr || other->m_pData == nullptr) {
		return *this;
	}
	const int32_t size = other->GetSize();
	unsigned char* blob = new unsigned char[size];
	std::memcpy(blob, other->m_pData, size);
	Release();
	m_pData = blob;
	m_iCapacity = size;
	return *this;
}

zoxArchiveDataSet& zoxArchiveDataSet::operator<<=(const zoxArchive& archive) {
	AddChunk(archive.m_pData, archive.m_pData ? archive.GetTotalSize() : 0);
	return *this;
}

void zoxArchiveDataSet::EndianSwap() {
	zoxAssert(m_pData);
	if (m_pData) {
		SwapInt32At(m_pData);
		SwapInt32At(m_pData + 4);
	}
}

bool zoxArchiveDataSet::WriteToFile(const zoxStr& path) {
	zoxAssert(m_pData);
	if (m_pData == nullptr || zoxPlatform::cFile == nullptr) {
		return false;
	}
	const zoxStr fullPath = zoxStr::FormatPath(path.c_str());
	zoxFileHandle* file = zoxPlatform::cFile->OpenReplace(fullPath.c_str());
	if (file == nullptr) {
		return false;
	}
	bool written = file->Write(m_pData, GetSize());
	written = file->Finish() && written;
	delete file;
	return written;
}
