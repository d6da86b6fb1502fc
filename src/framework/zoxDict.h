#pragma once
/*
  zoxDict: the engine's string-to-string table. Definition blocks, spawn
  arguments, the player profile, lobby and presence data are all dictionaries.
  Values stay text and are converted on every read by the typed getters.

  Rules that callers rely on:
  - Add() never looks for an existing key; the later entry of a key sits nearer
    its chain's head, so Find() answers the one added last. SetAdd() replaces.
  - Keys compare with strcmp and hash with zoxStr::Hash: lookups are
    case-sensitive.
  - The table starts with 53 buckets and grows through dictPrimes before an
    insertion that finds the load above 0.75 (stopping at 98317), keeping the
    relative order of entries that land in one bucket.
  - Iteration order, used by every walk (copying, |=, key lists, text output):
    buckets 0 upwards, each chain from its head.
  - Every typed getter writes its default into the output FIRST; a missing key
    answers false and leaves the default. A present key answers true whatever
    the conversion made of its text (atoi of "abc" is 0).
  - Numbered lists use the keys B_1, B_2, ... and stop at the first gap.

  Text block form (Serialize, ToString): the name, an optional extra word, then
  "{", one line per entry (four spaces, key, space, value in double quotes) and
  "}". The definition-file lexer reads it back, and it has no escape for a
  double quote and takes strings of at most 511 bytes; so the writer puts a
  single quote where a value holds a double quote, drops byte 127 (which the
  lexer takes as the end of the text) and cuts values at 511 bytes. Line
  breaks, tabs and backslashes are written as they are and come back
  unchanged. A key or name that would not read back as one token is written
  in double quotes.

  Not synchronised: one thread at a time.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStr.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

class zoxFileHandle;
class zoxVec3;
class zoxQuat;
class zoxColor;

// One entry: a key, its value and its place in a chain.
class zoxHashKey {
public:
	zoxHashKey();
	zoxHashKey(const char* key, const char* value);
	// Key, value and hash are copied; the copy is in no chain.
	zoxHashKey(const zoxHashKey& other);
	zoxHashKey& operator=(const zoxHashKey& other);

	void SetValue(const char* value);
	void SetValue(const zoxStr& value);
	// Links the entry at the head of the chain that slot starts.
	void Insert(zoxHashKey** slot);
	// Unlinks the entry from its chain.
	void Remove();

	const zoxStr& Key() const { return m_key; }
	const zoxStr& Value() const { return m_value; }
	zoxHashKey* Next() const { return m_pNext; }
	uint64_t Hash() const { return m_qwHash; }
	bool IsLinked() const { return m_ppLink != nullptr; }

	zoxStr m_key;
	zoxStr m_value;
	zoxHashKey* m_pNext;
	// The slot that points at this entry: its bucket for the chain's first
	// entry, else the previous entry's m_pNext. Null while unlinked.
	zoxHashKey** m_ppLink;
	uint64_t m_qwHash;
};

class zoxDict {
public:
	using pair_t = std::pair<const char*, const char*>;

	static constexpr uint64_t dictPrimes[] = {
		53, 97, 193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317,
	};
	static constexpr uint64_t primeCount = sizeof(dictPrimes) / sizeof(dictPrimes[0]);
	static constexpr float maxLoad = 0.75f;
	// Longest string the definition-file lexer accepts.
	static constexpr int32_t maxBlockValueLength = 511;

	zoxDict();
	zoxDict(const char* key, const char* value);
	zoxDict(std::initializer_list<pair_t> pairs);
	zoxDict(const zoxDict& other);
	~zoxDict();
	zoxDict& operator=(const zoxDict& other);
	// Other's values win for keys in both; keys only here stay.
	zoxDict& operator|=(const zoxDict& other);

	// Filling.
	zoxHashKey* Add(const char* key, const char* value);
	zoxHashKey* Add(const zoxStr& key, const zoxStr& value);
	void Add(std::initializer_list<pair_t> pairs);
	// Replaces the value of the key's entry, or adds one; answers that entry.
	zoxHashKey* SetAdd(const char* key, const char* value);
	void SetAdd(std::initializer_list<pair_t> pairs);
	// SetAdd of each (key, value) pair of the arguments, in order.
	void SetAddAll() {}
	template <typename... Rest>
	void SetAddAll(const char* key, const char* value, Rest&&... rest) {
		static_assert(sizeof...(Rest) % 2 == 0, "SetAddAll takes keys and values in pairs");
		SetAdd(key, value);
		SetAddAll(std::forward<Rest>(rest)...);
	}
	// Replaces the value of an existing entry; a missing key changes nothing.
	void SetValue(const zoxStr& key, const zoxStr& value);
	void Resize();
	void CalcLoadFactor();
	// Destroys every entry; the buckets stay.
	void Empty();
	void Copy(const zoxDict& other);

	// Lookup: the first entry of the key's chain with an equal key, or null.
	zoxHashKey* Find(const char* key) const;
	zoxHashKey* Find(const zoxStr& key) const;
	bool HasKey(const char* key) const { return Find(key) != nullptr; }
	bool HasKey(const zoxStr& key) const { return Find(key) != nullptr; }

	// Typed getters: default first, then the parsed value when the key exists.
	bool GetFloat(const char* key, float& out, float defaultValue) const;
	bool GetFloat(const zoxStr& key, float& out, float defaultValue) const;
	bool GetInt(const char* key, int& out, int defaultValue) const;
	bool GetInt(const zoxStr& key, int& out, int defaultValue) const;
	bool GetInt(const char* key, unsigned int& out, unsigned int defaultValue) const;
	bool GetInt(const zoxStr& key, unsigned int& out, unsigned int defaultValue) const;
	bool GetInt(const char* key, signed char& out, int defaultValue) const;
	bool GetInt(const char* key, unsigned char& out, int defaultValue) const;
	bool GetInt(const char* key, short& out, int defaultValue) const;
	bool GetInt(const zoxStr& key, short& out, int defaultValue) const;
	bool GetInt(const char* key, unsigned short& out, int defaultValue) const;
	bool GetInt(const zoxStr& key, unsigned short& out, int defaultValue) const;
	bool GetUint64(const char* key, uint64_t& out, uint64_t defaultValue) const;
	bool GetUint64(const zoxStr& key, uint64_t& out, uint64_t defaultValue) const;
	bool GetBool(const char* key, bool& out, bool defaultValue) const;
	bool GetBool(const zoxStr& key, bool& out, bool defaultValue) const;
	// False for a missing key.
	bool GetBool(const char* key) const;
	// Out is left unchanged when the key is missing.
	bool GetString(const char* key, zoxStr& out) const;
	bool GetString(const zoxStr& key, zoxStr& out) const;
	// "%f %f %f"; default (0, 0, 0).
	bool GetVector(const char* key, zoxVec3& out) const;
	bool GetVector(const zoxStr& key, zoxVec3& out) const;
	bool GetVector(const char* key, zoxVec3& out, const zoxVec3& defaultValue) const;
	// "%f %f %f %f" as x, y, z, w; default (0, 0, 0, 1).
	bool GetQuaternion(const char* key, zoxQuat& out) const;
	bool GetQuaternion(const zoxStr& key, zoxQuat& out) const;
	bool GetQuaternion(const char* key, zoxQuat& out, const zoxQuat& defaultValue) const;
	// "%hhi %hhi %hhi" into red, green and blue (so 255 is stored as 0xFF);
	// alpha stays 255. Default opaque black.
	bool GetColor(const char* key, zoxColor& out) const;
	bool GetColor(const zoxStr& key, zoxColor& out) const;

	// Numbered lists B_1, B_2, ... up to the first gap; the outputs are not
	// cleared first. Each answers whether at least one value was found.
	bool GetStringList(const char* base, zoxArray<zoxStr>& out) const;
	bool GetInt16List(const char* base, zoxArray<short>& out) const;
	bool GetInt32List(const char* base, zoxArray<int>& out) const;
	bool GetFloatList(const char* base, zoxArray<float>& out) const;
	bool GetVec3List(const char* base, zoxArray<zoxVec3>& out) const;
	// The values joined, each followed by separator, the last separator
	// dropped; with separator NUL joined directly. Out starts empty.
	bool GetJoinedStringList(const char* base, zoxStr& out, char separator) const;

	// Appends every key, in iteration order.
	void GetAllKeyNames(zoxArray<zoxStr>& out) const;

	// Text block form, see above. Serialize answers whether every write
	// succeeded; ToString appends to out.
	bool Serialize(zoxFileHandle* file, const char* name, const char* extra, bool includeEmpty) const;
	void ToString(zoxStr& out, const char* name, const char* extra, bool includeEmpty) const;

	uint64_t Size() const { return m_qwSize; }
	uint64_t Count() const { return m_qwCount; }
	float Load() const { return m_fLoad; }
	// Head of one bucket's chain, for walks that need the bucket boundaries.
	zoxHashKey* Bucket(uint64_t index) const { return index < m_qwSize ? m_ppBuckets[index] : nullptr; }

	// Walks every entry in iteration order. Adding during a walk invalidates it.
	template <typename E>
	class Iterator {
	public:
		Iterator(zoxHashKey* const* buckets, uint64_t size, uint64_t bucket)
			: m_ppBuckets(buckets), m_qwSize(size), m_qwBucket(bucket), m_pEntry(nullptr) {
			SkipEmpty();
		}
		E& operator*() const { return *m_pEntry; }
		E* operator->() const { return m_pEntry; }
		Iterator& operator++() {
			m_pEntry = m_pEntry->m_pNext;
			if (m_pEntry == nullptr) {
				++m_qwBucket;
				SkipEmpty();
			}
			return *this;
		}
		bool operator==(const Iterator& other) const { return m_pEntry == other.m_pEntry; }
		bool operator!=(const Iterator& other) const { return m_pEntry != other.m_pEntry; }

	private:
		void SkipEmpty() {
			while (m_qwBucket < m_qwSize && m_ppBuckets[m_qwBucket] == nullptr) {
				++m_qwBucket;
			}
			m_pEntry = m_qwBucket < m_qwSize ? m_ppBuckets[m_qwBucket] : nullptr;
		}

		zoxHashKey* const* m_ppBuckets;
		uint64_t m_qwSize;
		uint64_t m_qwBucket;
		E* m_pEntry;
	};

	Iterator<zoxHashKey> begin() { return Iterator<zoxHashKey>(m_ppBuckets, m_qwSize, 0); }
	Iterator<zoxHashKey> end() { return Iterator<zoxHashKey>(m_ppBuckets, m_qwSize, m_qwSize); }
	Iterator<const zoxHashKey> begin() const { return Iterator<const zoxHashKey>(m_ppBuckets, m_qwSize, 0); }
	Iterator<const zoxHashKey> end() const { return Iterator<const zoxHashKey>(m_ppBuckets, m_qwSize, m_qwSize); }

private:
	zoxHashKey* Insert(zoxHashKey* entry);
	void DestroyEntries();
	// The value text of key, or null when the key is missing.
	const char* ValueOf(const char* key) const;
	template <typename T, typename Parse>
	bool GetList(const char* base, zoxArray<T>& out, Parse parse) const;

	uint64_t m_qwSize;
	uint64_t m_qwCount;
	float m_fLoad;
	zoxHashKey** m_ppBuckets;
};
