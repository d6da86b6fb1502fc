#pragma once
/*
  zoxArchive: a self-describing binary blob of numbered chunks. Save games,
  demos, the engine's saved state and every run-time object's state are made
  of archives: a class appends its fields as chunks in a fixed order and reads
  them back in the same order; a record of several fields is itself an archive
  added whole as one chunk of its parent, so archives nest to any depth.

  Blob layout (32-bit signed integers in machine order, little-endian on every
  target; offsets count bytes from the blob's first byte):
    count N | offset[0] ... offset[N] | zero padding to a multiple of 8 | chunks
  offset[0] is the header size H = 4 * (N + 2) rounded up to 8; chunk i fills
  offset[i] up to offset[i + 1] and is padded with zeros to a multiple of 8, so
  every chunk starts 8-aligned and offset[N] is the blob's total size. A chunk
  reads back at its padded size: texts keep their zero byte, and readers that
  need an exact length store it themselves. The empty archive is 8 bytes (0, 8).

  Trust: the constructor over a raw pointer believes the header it finds and is
  only for blobs this process built itself. Anything that arrived from outside
  (a save, a demo, a peer) goes through Open/OpenCopy/ReadFromFile, which know
  the blob's length and refuse a count, an offset or a size that reaches past
  it; the chunks and nested archives of an archive opened that way are reached
  through NextChunk/OpenChunk/NextValue/NextString, which never read outside
  the blob and answer failure instead of asserting.

  Assertions guard only the engine's own use (adding to a borrowed blob, a
  lookup past the count): after a failed lookup the answer is null/0 and must
  not be used.

  zoxArchiveDataSet: a packed array of equal-size records behind an 8-byte
  header (record size, record count); the dictionary form stores each text as
  one data set.

  Threads: an archive belongs to one thread; nothing is locked.
*/
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class zoxStr;
class zoxDict;
class zoxArchiveDataSet;
template <typename T>
class zoxBitMask;

// The largest value a save may give a counter that grows every tick or
// millisecond (clocks, tick counts): half the 32-bit range, so a damaged or
// hand-made save can never bring one to the edge where it overflows.
constexpr int32_t ARCHIVE_MAX_COUNTER = INT32_MAX / 2;

// Why an outside blob was refused.
enum archiveError_e {
	ARCHIVE_OK = 0,
	ARCHIVE_ERROR_NO_DATA,       // no blob at all
	ARCHIVE_ERROR_TRUNCATED,     // shorter than the header its count needs
	ARCHIVE_ERROR_BAD_COUNT,     // a negative count
	ARCHIVE_ERROR_BAD_OFFSET,    // offset[0] is not the header size, an offset is not 8-aligned, or they go backwards
	ARCHIVE_ERROR_OUT_OF_BOUNDS, // the chunks end past the blob
	ARCHIVE_ERROR_NO_CHUNK,      // the chunk asked for does not exist
	ARCHIVE_ERROR_FILE,          // the file could not be read
};

class zoxArchive {
public:
	// Every chunk starts at a multiple of this.
	static constexpr int32_t ALIGNMENT = 8;
	static constexpr int32_t EMPTY_SIZE = 8;

	static constexpr int32_t RoundUp(int32_t size) { return (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1); }
	// H: the header of count and N + 1 offsets, padded to 8.
	static constexpr int64_t HeaderSize(int64_t count) { return (4 * (count + 2) + ALIGNMENT - 1) & ~int64_t(ALIGNMENT - 1); }

	// No blob: Init must follow before anything is added.
	zoxArchive() : m_pData(nullptr), m_bAllocated(false), m_nCurrentBlock(-1) {}
	// Reads a blob this process built, in place; not owned. Outside data goes
	// through Open instead.
	explicit zoxArchive(unsigned char* data);
	// An owned copy of the whole blob and the source's cursor.
	zoxArchive(const zoxArchive& other);
	zoxArchive& operator=(const zoxArchive& other);
	zoxArchive& operator=(const zoxArchive* other);
	void Copy(const zoxArchive& other);
	// In line: a load makes and drops an archive per object read.
	~zoxArchive() {
		if (m_bAllocated) {
			Release();
		}
	}

	// Checks an outside blob of length bytes: a pure test of the header.
	static archiveError_e Validate(const unsigned char* data, size_t length);
	// Validates, then reads the blob in place (not owned; the blob must outlive
	// the archive). out is left untouched on failure.
	static archiveError_e Open(unsigned char* data, size_t length, zoxArchive& out);
	// Validates, then gives out an owned copy of the blob (trailing bytes past
	// the total size are not kept).
	static archiveError_e OpenCopy(const unsigned char* data, size_t length, zoxArchive& out);
	// Reads a whole file (relative: under the base folder) and opens a copy.
	static archiveError_e ReadFromFile(const zoxStr& path, bool relative, zoxArchive& out);
	static const char* ErrorText(archiveError_e error);

	// A new owned empty blob (8 bytes: 0, 8).
	void Init();
	// Empties an owned blob and keeps its room, so one record after another
	// is built in the same memory; on a blob not owned it is Init.
	void Clear();

	int32_t GetBlockCount() const;
	// offset[N].
	int32_t GetTotalSize() const;
	// The blob and its total size; the archive keeps it.
	void ToRawData(unsigned char** data, int* size);
	int32_t GetOffset(int block, int* size);
	// The chunk inside the blob; moves the cursor to block.
	unsigned char* GetChunk(int block, int* size);
	// base + offset[block]: this header applied to another copy of the blob;
	// the cursor stays.
	unsigned char* GetChunk(unsigned char* base, int block, int* size);

	// Sequential reading that never asserts: the chunk after the cursor, or
	// null (cursor unchanged) when there is none. In line: loading a game
	// reads every field of every object through it.
	unsigned char* NextChunk(int* size) {
		if (size) {
			*size = 0;
		}
		if (m_pData == nullptr || m_nCurrentBlock < -1) {
			return nullptr;
		}
		int32_t count;
		std::memcpy(&count, m_pData, sizeof(count));
		const int64_t next = int64_t(m_nCurrentBlock) + 1;
		if (next >= count) {
			return nullptr;
		}
		int32_t bounds[2];
		std::memcpy(bounds, m_pData + 4 + 4 * next, sizeof(bounds));
		m_nCurrentBlock = static_cast<int32_t>(next);
		if (size) {
			*size = bounds[1] - bounds[0];
		}
		return m_pData + bounds[0];
	}
	// Validates chunk block as a nested archive bounded by the chunk and reads
	// it in place; moves the cursor to block only when the chunk exists.
	archiveError_e OpenChunk(int block, zoxArchive& out);
	archiveError_e OpenNextChunk(zoxArchive& out);

	// Appends a chunk; answers its index. Only on an owned blob (after Init).
	// -1 when the blob would outgrow the format's 32-bit sizes.
	int32_t AddChunk(const unsigned char* chunk, int size);
	// Room for a blob of capacity bytes without growing (an owned blob only):
	// a record whose size is known roughly is built without regrowing.
	void Reserve(int64_t capacity);
	// Appends count chunks, the same bytes as AddChunk of each in turn, laid
	// out once: a record of many chunks is not moved along at each one.
	// Answers the first one's index (-1 as AddChunk does; nothing is added then).
	int32_t AddChunks(const unsigned char* const* chunks, const int* sizes, int32_t count);
	// Appends nested's whole blob as one chunk, the form OpenNextChunk reads
	// back as a nested archive; answers its index as AddChunk does.
	int32_t AddArchive(zoxArchive& nested);
	// Appends other's chunk block at its padded size; other's cursor moves there.
	void CopyChunk(zoxArchive& other, int block);

	// One value as one chunk of its bytes in memory order (32-bit integer or
	// float: 4 bytes, flags: 1 byte, vectors: their floats).
	template <typename T>
	int32_t AddValue(const T& value) {
		static_assert(std::is_trivially_copyable_v<T>, "only plain values are stored as raw bytes");
		return AddChunk(reinterpret_cast<const unsigned char*>(&value), static_cast<int>(sizeof(T)));
	}
	// Text as its bytes and the terminating zero; null is stored as "".
	int32_t AddString(const char* text);
	// The next chunk into value; false (value unchanged) when there is no chunk
	// or it is shorter than the value.
	// NextChunk's steps written out: a load reads every field of every object
	// through it, and the cursor moves only once the value is known to fit.
	template <typename T>
	bool NextValue(T& value) {
		static_assert(std::is_trivially_copyable_v<T>, "only plain values are read as raw bytes");
		if (m_pData == nullptr || m_nCurrentBlock < -1) {
			return false;
		}
		int32_t count;
		std::memcpy(&count, m_pData, sizeof(count));
		const int64_t next = int64_t(m_nCurrentBlock) + 1;
		if (next >= count) {
			return false;
		}
		int32_t bounds[2];
		std::memcpy(bounds, m_pData + 4 + 4 * next, sizeof(bounds));
		if (int64_t(bounds[1]) - bounds[0] < int64_t(sizeof(T))) {
			return false;
		}
		m_nCurrentBlock = static_cast<int32_t>(next);
		std::memcpy(&value, m_pData + bounds[0], sizeof(T));
		return true;
	}
	// Several NextValue calls in a row, each value read or left as those
	// calls would (a value that does not fit leaves the cursor for the next):
	// the header is read once, not once per value. Answers how many were read.
	template <typename... T>
	int32_t NextValues(T&... values) {
		static_assert((std::is_trivially_copyable_v<T> && ...), "only plain values are read as raw bytes");
		if (m_pData == nullptr || m_nCurrentBlock < -1) {
			return 0;
		}
		const unsigned char* const data = m_pData;
		int32_t count;
		std::memcpy(&count, data, sizeof(count));
		const int64_t current = m_nCurrentBlock;
		constexpr int64_t wanted = sizeof...(T);
		// The usual case, every chunk there and big enough: the sizes are
		// checked first, then the values copied, in one look at the offsets.
		if (current + wanted < count) {
			const unsigned char* const table = data + 4 + 4 * (current + 1);
			const auto offset = [table](int64_t i) {
				int32_t at;
				std::memcpy(&at, table + 4 * i, sizeof(at));
				return int64_t(at);
			};
			int64_t at = 0;
			static constexpr int32_t sizes[] = {static_cast<int32_t>(sizeof(T))...};
			if (ChunksHold(table, sizes)) {
				((std::memcpy(&values, data + offset(at), sizeof(values)), ++at), ...);
				m_nCurrentBlock = static_cast<int32_t>(current + wanted);
				return static_cast<int32_t>(wanted);
			}
		}
		// In order, as the calls they stand for.
		int32_t read = 0;
		((read += NextValue(values) ? 1 : 0), ...);
		return read;
	}
	// Whether each of the N chunks whose offsets start at table holds at
	// least sizes[i] bytes. Many at once, as a game object's fields are read,
	// four at a time (the last four overlapping those before: a check twice is
	// the same check). Offsets of a header that passed its check rise from 0,
	// so the differences fit 32 bits.
	template <size_t N>
	static bool ChunksHold(const unsigned char* table, const int32_t (&sizes)[N]) {
		if constexpr (N >= 4) {
			using quad_t = int32_t __attribute__((vector_size(16)));
			using unsignedQuad_t = uint32_t __attribute__((vector_size(16)));
			quad_t faults = {0, 0, 0, 0};
			const auto check = [&](size_t i) {
				unsignedQuad_t starts;
				unsignedQuad_t ends;
				quad_t least;
				std::memcpy(&starts, table + 4 * i, sizeof(starts));
				std::memcpy(&ends, table + 4 * (i + 1), sizeof(ends));
				std::memcpy(&least, sizes + i, sizeof(least));
				faults |= reinterpret_cast<quad_t>(ends - starts) < least;
			};
			for (size_t i = 0; i + 4 <= N; i += 4) {
				check(i);
			}
			if (N % 4 != 0) {
				check(N - 4);
			}
			// Two words, not four lanes, to look at.
			uint64_t words[2];
			std::memcpy(words, &faults, sizeof(words));
			return (words[0] | words[1]) == 0;
		} else {
			const auto offset = [table](size_t i) {
				int32_t at;
				std::memcpy(&at, table + 4 * i, sizeof(at));
				return int64_t(at);
			};
			for (size_t i = 0; i < N; ++i) {
				if (offset(i + 1) - offset(i) < sizes[i]) {
					return false;
				}
			}
			return true;
		}
	}
	// The text of the next chunk, which must hold its zero byte; null
	// otherwise (cursor unchanged). Points into the blob.
	const char* NextString();

	// A data set's whole blob as one chunk.
	zoxArchive& operator<<=(const zoxArchiveDataSet& dataSet);
	// A dictionary as one chunk: a nested archive of key and value data sets.
	zoxArchive& operator<<=(const zoxDict& dict);
	// Adds the pairs of a dictionary archive (key and value texts at byte 8 of
	// chunks 2i and 2i + 1; a trailing odd chunk is ignored). Stops at the
	// first chunk that holds no terminated text there and answers false; the
	// pairs before it stay added. The cursor is left on the last chunk read.
	bool ParseDict(zoxDict& dict);

	// Swaps the count and, when it is then not negative, the N + 1 offsets of
	// a blob this process owns. Chunks are left alone.
	void EndianSwap();
	// The same for an outside blob of length bytes: false, leaving it
	// unchanged, when the swapped count does not fit the length.
	static bool EndianSwap(unsigned char* data, size_t length);

	// Writes the blob unchanged (relative: under the base folder); false when
	// the file cannot be opened or the write fails. Prints nothing.
	bool WriteToFile(const zoxStr& path, bool relative);

	unsigned char* m_pData;
	bool m_bAllocated;
	// Chunk read last; -1 before any.
	int32_t m_nCurrentBlock;

private:
	// Bytes allocated for an owned blob (its total size and spare room).
	int64_t m_iCapacity = 0;
	void Release();
	void TakeCopy(const unsigned char* data, int32_t size, int32_t currentBlock);
	bool CheckLookup(int block) const;
};

// Reading a dictionary back: the next chunk as a dictionary archive. False when
// there is no next chunk, it is not a valid archive, or a text is broken.
bool operator>>=(zoxDict& dict, zoxArchive& archive);
// A bit mask as one chunk: a nested archive holding the mask's bytes as its one
// chunk, or no chunk for a mask without storage.
zoxArchive& operator<<=(zoxArchive& archive, zoxBitMask<unsigned char>& mask);
// The mask takes the padded bytes of the nested archive's chunk 0; a nested
// archive without chunks leaves the mask unchanged (true). False, mask
// unchanged, when the chunk is missing, broken or empty.
bool operator>>=(zoxBitMask<unsigned char>& mask, zoxArchive& archive);

class zoxArchiveDataSet {
public:
	static constexpr int32_t HEADER_SIZE = 8;

	zoxArchiveDataSet();
	// 8 + size * count bytes with that header; the caller fills the records.
	zoxArchiveDataSet(int chunkSize, int chunkCount);
	// Reads a blob this process built; not owned.
	explicit zoxArchiveDataSet(unsigned char* data);
	~zoxArchiveDataSet();
	zoxArchiveDataSet(const zoxArchiveDataSet&) = delete;
	zoxArchiveDataSet& operator=(const zoxArchiveDataSet&) = delete;

	// An outside data set of length bytes, read in place once its records are
	// known to lie inside.
	static archiveError_e Open(unsigned char* data, size_t length, zoxArchiveDataSet& out);

	void SetChunkSize(int size);
	void SetChunkCount(int count);
	int32_t GetChunkSize() const;
	int32_t GetChunkCount() const;
	// The first record; size * count when asked.
	unsigned char* GetChunk(int* size);
	// New blob of 8 bytes, size 0, count 0.
	void Init();
	// 8 + size * count.
	int32_t GetSize() const;
	void ToRawData(unsigned char** data, int* size);
	// Appends a record; the first one sets the record size. Answers its index.
	int32_t AddChunk(const unsigned char* chunk, int size);
	// Copies the other's whole blob into a new allocation of exactly its size.
	zoxArchiveDataSet& operator=(zoxArchiveDataSet* other);
	// An archive's whole blob as one record.
	zoxArchiveDataSet& operator<<=(const zoxArchive& archive);
	// Swaps the two header fields.
	void EndianSwap();
	// Always under the base folder.
	bool WriteToFile(const zoxStr& path);

	unsigned char* m_pData;
	// m_pData + 8, set only when built over an existing blob.
	unsigned char* m_pRecords;
	// Bytes allocated; 0 for a borrowed blob, which the destructor leaves alone.
	int32_t m_iCapacity;

private:
	void Release();
};
