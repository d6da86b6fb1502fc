/*
 * Keeps text pairs in a hash table whose entries are themselves the links of their bucket's chain,
 * and reads values out of it as typed data. Every addition ends in zoxDict::Insert, which grows
 * the table first if needed and then puts the entry at the head of its bucket. The typed getters
 * find the entry, parse its text anew on each call and report whether the key was there, not
 * whether the text made sense. The last part writes the pairs as a named text block, quoting
 * whatever the definition-file lexer would otherwise split.
 */
#include "framework/zoxDict.h"

#include "framework/zoxArray.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "framework/zoxFileHandle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// atoi as the C library does it (strtol cut to int), without atoi's undefined
// behaviour for numbers beyond int's range; a number's exponent belongs to
// it ("1e3" is 1000), and a value beyond int's range is cut to the nearest end.
int TextToInt(const char* text) {
	char* wholeEnd = nullptr;
	const long whole = std::strtol(text, &wholeEnd, 10);
	char* realEnd = nullptr;
	const double real = std::strtod(text, &realEnd);
	const bool realForm = *wholeEnd == '.' || *wholeEnd == 'e' || *wholeEnd == 'E';
	// An exponent counts only if it lies inside the number strtod read. "1.5e2" gives 150, while
	// "2.5" has none and falls through to strtol's 2, and in "3.7 east" the e lies past the
	// number, so the result is 3.
	if (realForm && realEnd > wholeEnd && std::strpbrk(wholeEnd, "eE") != nullptr && std::strpbrk(wholeEnd, "eE") < realEnd) {
		// Written as a negation so that NaN lands here too, together with everything at or below
		// int's lowest value.
		if (!(real > -2147483648.0)) {
			return real != real ? 0 : -2147483647 - 1;
		}
		return real < 2147483647.0 ? static_cast<int>(real) : 2147483647;
	}
	// Without an exponent nothing is clamped here: where long has 64 bits, "4294967297" keeps its
	// low 32 bits and gives 1.
	return static_cast<int>(whole);
}

// The definition-file lexer's classes, as far as the text block form needs them.
bool IsLetterByte(char c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The minus and the point count at any position, so "1-2" passes as a number token and "a.b-c" as
// an identifier. A plus sign is in neither class and forces quotes.
bool IsNumberByte(char c) {
	return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// True when the lexer reads the text back as one identifier.
bool IsIdentifier(const char* text) {
	if (!IsLetterByte(text[0])) {
		return false;
	}
	for (const char* c = text + 1; *c != '\0'; ++c) {
		if (!IsLetterByte(*c) && !IsNumberByte(*c)) {
			return false;
		}
	}
	return true;
}

// True when the lexer reads the text back as one number token.
bool IsNumberToken(const char* text) {
	// The loop below would accept empty text; refusing it makes an empty key come out as a pair of
	// quotes instead of vanishing from its line.
	if (text[0] == '\0') {
		return false;
	}
	for (const char* c = text; *c != '\0'; ++c) {
		if (!IsNumberByte(*c)) {
			return false;
		}
	}
	return true;
}

// Appends text in the form the lexer's string collector gives back unchanged:
// it has no escape for a double quote (a single quote stands in), it reads
// byte 127 as the end of the text (dropped), and it refuses strings above 511
// bytes (cut there, so one long value cannot make the whole block unreadable).
void AppendStringBody(zoxStr& out, const char* text) {
	// Counts bytes written, not bytes read, so dropped bytes do not use up the limit.
	int32_t written = 0;
	for (const char* c = text; *c != '\0' && written < zoxDict::maxBlockValueLength; ++c) {
		if (*c == '\x7f') {
			continue;
		}
		out.Concat(*c == '"' ? '\'' : *c);
		++written;
	}
}

// Both quotes are added outside the length limit, so even a cut value is closed.
void AppendQuoted(zoxStr& out, const char* text) {
	out.Concat('"');
	AppendStringBody(out, text);
	out.Concat('"');
}

// A block name must come back as an identifier or a string; anything else
// would not even start the block.
void AppendBlockName(zoxStr& out, const char* name) {
	// Stricter than for keys: a name such as "12" is quoted here, though as a key it stays bare.
	if (IsIdentifier(name)) {
		out.Concat(name);
	} else {
		AppendQuoted(out, name);
	}
}

// A key may come back as any one token; one that the lexer would split (or
// read as a comment or symbol) is quoted so that it cannot shift every later
// pair of the block.
void AppendBlockKey(zoxStr& out, const char* key) {
	if (IsIdentifier(key) || IsNumberToken(key)) {
		out.Concat(key);
	} else {
		AppendQuoted(out, key);
	}
}

void AppendBlockHeader(zoxStr& out, const char* name, const char* extra) {
	// A null name is written as an empty quoted string. extra goes out as it is, without quoting,
	// so the caller must pass text the lexer can read at that place.
	AppendBlockName(out, name ? name : "");
	if (extra != nullptr) {
		out.Concat(' ');
		out.Concat(extra);
	}
	out.Concat("\n{\n");
}

// Built piece by piece rather than through the Format ring: a line cut at
// 1023 bytes would lose its closing quote and swallow the pairs after it.
void AppendBlockEntry(zoxStr& out, const zoxHashKey& entry) {
	out.Concat("    ");
	AppendBlockKey(out, entry.m_key.c_str());
	out.Concat(' ');
	AppendQuoted(out, entry.m_value.c_str());
	out.Concat('\n');
}

const char blockFooter[] = "}\n\n";

}

// ---------------------------------------------------------------------------
// zoxHashKey

zoxHashKey::zoxHashKey() : m_pNext(nullptr), m_ppLink(nullptr), m_qwHash(0) {}

// The hash is taken from the stored m_key, which therefore has to be declared before m_qwHash. It
// must also agree with the hash Find computes, or the entry would sit in a bucket where no lookup
// goes.
zoxHashKey::zoxHashKey(const char* key, const char* value)
	: m_key(key), m_value(value), m_pNext(nullptr), m_ppLink(nullptr), m_qwHash(m_key.Hash()) {}

// Copies the pair and its hash but no links: the new entry is in no chain until Insert places it.
zoxHashKey::zoxHashKey(const zoxHashKey& other)
	: m_key(other.m_key), m_value(other.m_value), m_pNext(nullptr), m_ppLink(nullptr), m_qwHash(other.m_qwHash) {}

// The links stay untouched, so an entry that is in a table keeps its place there. Give such an
// entry only a value with the same key, as a new hash would not move it to another bucket.
zoxHashKey& zoxHashKey::operator=(const zoxHashKey& other) {
	m_key = other.m_key;
	m_value = other.m_value;
	m_qwHash = other.m_qwHash;
	return *this;
}

void zoxHashKey::SetValue(const char* value) {
	// Assigning a string its own text would copy a buffer onto itself.
	if (value != m_value.c_str()) {
		m_value = value;
	}
}

void zoxHashKey::SetValue(const zoxStr& value) {
	m_value = value;
}

// slot may be a bucket's head or another entry's m_pNext, so the same code serves for inserting at
// the head and for appending. The entry must not be in a chain already, since its old links are
// overwritten.
void zoxHashKey::Insert(zoxHashKey** slot) {
	m_pNext = *slot;
	if (m_pNext != nullptr) {
		// The entry that was in the slot is now reached through our m_pNext, so its back link has
		// to follow.
		m_pNext->m_ppLink = &m_pNext;
	}
	m_ppLink = slot;
	*slot = this;
}

void zoxHashKey::Remove() {
	// A null back link means the entry is in no chain, which makes a second call harmless. The
	// table's count and load are not adjusted here.
	if (m_ppLink == nullptr) {
		return;
	}
	*m_ppLink = m_pNext;
	if (m_pNext != nullptr) {
		m_pNext->m_ppLink = m_ppLink;
	}
	m_pNext = nullptr;
	m_ppLink = nullptr;
}

// ---------------------------------------------------------------------------
// zoxDict: construction and filling

zoxDict::zoxDict() : m_qwSize(dictPrimes[0]), m_qwCount(0), m_fLoad(0.0f), m_ppBuckets(new zoxHashKey*[dictPrimes[0]]()) {}

zoxDict::zoxDict(const char* key, const char* value) : zoxDict() {
	Add(key, value);
}

zoxDict::zoxDict(std::initializer_list<pair_t> pairs) : zoxDict() {
	Add(pairs);
}

// Starts without buckets so that Copy has nothing to destroy and takes the size from other.
zoxDict::zoxDict(const zoxDict& other) : m_qwSize(0), m_qwCount(0), m_fLoad(0.0f), m_ppBuckets(nullptr) {
	Copy(other);
}

zoxDict::~zoxDict() {
	DestroyEntries();
	delete[] m_ppBuckets;
}

zoxDict& zoxDict::operator=(const zoxDict& other) {
	Copy(other);
	return *this;
}

// Values of other win: {a=1, b=2} merged with {b=3, c=4} gives a=1, b=3, c=4.
zoxDict& zoxDict::operator|=(const zoxDict& other) {
	if (&other == this) {
		return *this;
	}
	for (const zoxHashKey& entry : other) {
		SetAdd(entry.m_key.c_str(), entry.m_value.c_str());
	}
	return *this;
}

// Does not look for an existing key. A second entry with the same key goes in front of the first
// and hides it from Find. The table owns the returned entry.
zoxHashKey* zoxDict::Add(const char* key, const char* value) {
	return Insert(new zoxHashKey(key, value));
}

zoxHashKey* zoxDict::Add(const zoxStr& key, const zoxStr& value) {
	return Insert(new zoxHashKey(key.c_str(), value.c_str()));
}

void zoxDict::Add(std::initializer_list<pair_t> pairs) {
	for (const pair_t& pair : pairs) {
		Add(pair.first, pair.second);
	}
}

// With duplicates only the entry Find meets first, the newest, gets the value.
zoxHashKey* zoxDict::SetAdd(const char* key, const char* value) {
	if (zoxHashKey* entry = Find(key)) {
		entry->SetValue(value);
		return entry;
	}
	return Add(key, value);
}

void zoxDict::SetAdd(std::initializer_list<pair_t> pairs) {
	for (const pair_t& pair : pairs) {
		SetAdd(pair.first, pair.second);
	}
}

// Changes an existing entry only; an unknown key is ignored, not added.
void zoxDict::SetValue(const zoxStr& key, const zoxStr& value) {
	if (zoxHashKey* entry = Find(key)) {
		entry->SetValue(value);
	}
}

zoxHashKey* zoxDict::Insert(zoxHashKey* entry) {
	// Must precede the bucket computation below, because growing changes m_qwSize. The load it
	// tests is the one left by the previous change, so the table grows on the insertion after the
	// limit was passed.
	Resize();
	entry->Insert(&m_ppBuckets[entry->m_qwHash % m_qwSize]);
	++m_qwCount;
	CalcLoadFactor();
	return entry;
}

void zoxDict::Resize() {
	if (!(m_fLoad > maxLoad)) {
		return;
	}
	// At the largest size the table stops growing and its chains just get longer.
	if (m_qwSize >= dictPrimes[primeCount - 1]) {
		return;
	}
	uint64_t newSize = m_qwSize;
	// Takes the first prime above the present size, which relies on dictPrimes being in ascending
	// order.
	for (uint64_t i = 0; i < primeCount; ++i) {
		if (dictPrimes[i] > m_qwSize) {
			newSize = dictPrimes[i];
			break;
		}
	}
	// The trailing parentheses set every slot to null, which Insert and Find read as an empty
	// chain.
	zoxHashKey** buckets = new zoxHashKey*[newSize]();
	zoxHashKey** tails = new zoxHashKey*[newSize]();
	// Old buckets are emptied from their heads and appended at the new ends, so
	// entries that share a new bucket keep the order of the old walk.
	for (uint64_t i = 0; i < m_qwSize; ++i) {
		while (zoxHashKey* entry = m_ppBuckets[i]) {
			// Removing the head also moves m_ppBuckets[i] on to the next entry, and that is what
			// ends this loop. It must happen before Insert overwrites the links.
			entry->Remove();
			const uint64_t index = entry->m_qwHash % newSize;
			// The stored hash is reused, so no key is hashed again. With sizes 5 and 11, for
			// example, hashes 3 and 13 share bucket 3 before and part into 3 and 2. Keeping the
			// order matters for duplicates: the newest must still come first.
			entry->Insert(tails[index] ? &tails[index]->m_pNext : &buckets[index]);
			tails[index] = entry;
		}
	}
	delete[] m_ppBuckets;
	delete[] tails;
	m_ppBuckets = buckets;
	m_qwSize = newSize;
	CalcLoadFactor();
}

void zoxDict::CalcLoadFactor() {
	m_fLoad = static_cast<float>(m_qwCount) / static_cast<float>(m_qwSize);
}

// Keeps the bucket array at the size it has grown to, ready for refilling.
void zoxDict::Empty() {
	DestroyEntries();
	m_qwCount = 0;
	m_fLoad = 0.0f;
}

void zoxDict::Copy(const zoxDict& other) {
	// Each table has its own array, so equal pointers mean copying onto itself, where destroying
	// the entries first would destroy the source.
	if (m_ppBuckets == other.m_ppBuckets) {
		return;
	}
	// Has to run before m_qwSize changes, as it walks the old array by the old size.
	DestroyEntries();
	delete[] m_ppBuckets;
	m_qwSize = other.m_qwSize;
	m_qwCount = other.m_qwCount;
	m_fLoad = other.m_fLoad;
	m_ppBuckets = new zoxHashKey*[m_qwSize]();
	for (uint64_t i = 0; i < m_qwSize; ++i) {
		// The bucket count is the same as in other, so each chain can be copied in place without
		// computing an index. Appending at the tail keeps its order, and lookups of duplicate keys
		// give the same answer in the copy.
		zoxHashKey** tail = &m_ppBuckets[i];
		for (const zoxHashKey* source = other.m_ppBuckets[i]; source != nullptr; source = source->m_pNext) {
			zoxHashKey* entry = new zoxHashKey(*source);
			entry->Insert(tail);
			tail = &entry->m_pNext;
		}
	}
}

void zoxDict::DestroyEntries() {
	// The copy constructor gets here before it has any buckets.
	if (m_ppBuckets == nullptr) {
		return;
	}
	for (uint64_t i = 0; i < m_qwSize; ++i) {
		zoxHashKey* entry = m_ppBuckets[i];
		m_ppBuckets[i] = nullptr;
		while (entry != nullptr) {
			// Read before the delete, since the link lives inside the entry. Count and load are
			// left for the caller to set.
			zoxHashKey* next = entry->m_pNext;
			delete entry;
			entry = next;
		}
	}
}

// ---------------------------------------------------------------------------
// Lookup

zoxHashKey* zoxDict::Find(const char* key) const {
	// A null key is looked up as the empty key.
	if (key == nullptr) {
		key = "";
	}
	const uint64_t hash = zoxStr::Hash(key);
	for (zoxHashKey* entry = m_ppBuckets[hash % m_qwSize]; entry != nullptr; entry = entry->m_pNext) {
		// Different hashes can share a bucket, so the text decides; the comparison is
		// case-sensitive.
		if (std::strcmp(entry->m_key.c_str(), key) == 0) {
			return entry;
		}
	}
	return nullptr;
}

zoxHashKey* zoxDict::Find(const zoxStr& key) const {
	return Find(key.c_str());
}

// Null means the key is missing; an empty value comes back as empty text. The pointer leads into
// the entry, so use it before the entry is changed or destroyed.
const char* zoxDict::ValueOf(const char* key) const {
	const zoxHashKey* entry = Find(key);
	return entry ? entry->m_value.c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// Typed getters

bool zoxDict::GetFloat(const char* key, float& out, float defaultValue) const {
	// The default is stored first, so out is set even when the result is false. It stands only for
	// a missing key: a value of "abc" gives 0 and true.
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	out = static_cast<float>(std::atof(value));
	return true;
}

bool zoxDict::GetFloat(const zoxStr& key, float& out, float defaultValue) const {
	return GetFloat(key.c_str(), out, defaultValue);
}

bool zoxDict::GetInt(const char* key, int& out, int defaultValue) const {
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	out = TextToInt(value);
	return true;
}

bool zoxDict::GetInt(const zoxStr& key, int& out, int defaultValue) const {
	return GetInt(key.c_str(), out, defaultValue);
}

bool zoxDict::GetInt(const char* key, unsigned int& out, unsigned int defaultValue) const {
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// Negative text wraps around: "-1" becomes the largest unsigned int.
	out = static_cast<unsigned int>(TextToInt(value));
	return true;
}

bool zoxDict::GetInt(const zoxStr& key, unsigned int& out, unsigned int defaultValue) const {
	return GetInt(key.c_str(), out, defaultValue);
}

bool zoxDict::GetInt(const char* key, signed char& out, int defaultValue) const {
	out = static_cast<signed char>(defaultValue);
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// Only the low byte survives, so "200" reads as -56. The narrow getters below cut their
	// numbers in the same way, and their defaults too.
	out = static_cast<signed char>(TextToInt(value));
	return true;
}

bool zoxDict::GetInt(const char* key, unsigned char& out, int defaultValue) const {
	out = static_cast<unsigned char>(defaultValue);
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// "300" leaves 44.
	out = static_cast<unsigned char>(TextToInt(value));
	return true;
}

bool zoxDict::GetInt(const char* key, short& out, int defaultValue) const {
	out = static_cast<short>(defaultValue);
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	out = static_cast<short>(TextToInt(value));
	return true;
}

bool zoxDict::GetInt(const zoxStr& key, short& out, int defaultValue) const {
	return GetInt(key.c_str(), out, defaultValue);
}

bool zoxDict::GetInt(const char* key, unsigned short& out, int defaultValue) const {
	out = static_cast<unsigned short>(defaultValue);
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	out = static_cast<unsigned short>(TextToInt(value));
	return true;
}

bool zoxDict::GetInt(const zoxStr& key, unsigned short& out, int defaultValue) const {
	return GetInt(key.c_str(), out, defaultValue);
}

bool zoxDict::GetUint64(const char* key, uint64_t& out, uint64_t defaultValue) const {
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// Goes past TextToInt for the full 64-bit range, so exponents are not understood: "1e3" is 1.
	// Too large a number gives the largest value, and "-1" wraps to it.
	out = static_cast<uint64_t>(std::strtoull(value, nullptr, 10));
	return true;
}

bool zoxDict::GetUint64(const zoxStr& key, uint64_t& out, uint64_t defaultValue) const {
	return GetUint64(key.c_str(), out, defaultValue);
}

bool zoxDict::GetBool(const char* key, bool& out, bool defaultValue) const {
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// Only numbers count: "2" and "-1" are true, while "true" and "0.5" both parse to 0 and give
	// false.
	out = TextToInt(value) != 0;
	return true;
}

bool zoxDict::GetBool(const zoxStr& key, bool& out, bool defaultValue) const {
	return GetBool(key.c_str(), out, defaultValue);
}

// A missing key and a stored 0 look the same here; use the form with out to tell them apart.
bool zoxDict::GetBool(const char* key) const {
	bool value = false;
	GetBool(key, value, false);
	return value;
}

// Unlike the numeric getters, this leaves out untouched when the key is missing.
bool zoxDict::GetString(const char* key, zoxStr& out) const {
	const zoxHashKey* entry = Find(key);
	if (entry == nullptr) {
		return false;
	}
	out = entry->m_value;
	return true;
}

bool zoxDict::GetString(const zoxStr& key, zoxStr& out) const {
	return GetString(key.c_str(), out);
}

bool zoxDict::GetVector(const char* key, zoxVec3& out) const {
	return GetVector(key, out, zoxVec3(0.0f, 0.0f, 0.0f));
}

bool zoxDict::GetVector(const zoxStr& key, zoxVec3& out) const {
	return GetVector(key.c_str(), out, zoxVec3(0.0f, 0.0f, 0.0f));
}

bool zoxDict::GetVector(const char* key, zoxVec3& out, const zoxVec3& defaultValue) const {
	// With a default of (9, 9, 9) the text "1 2" gives (1, 2, 9), and the result is still true.
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// Fields the scan does not reach keep the default.
	std::sscanf(value, "%f %f %f", &out.x, &out.y, &out.z);
	return true;
}

// The default is the identity rotation, with w last.
bool zoxDict::GetQuaternion(const char* key, zoxQuat& out) const {
	return GetQuaternion(key, out, zoxQuat(0.0f, 0.0f, 0.0f, 1.0f));
}

bool zoxDict::GetQuaternion(const zoxStr& key, zoxQuat& out) const {
	return GetQuaternion(key.c_str(), out, zoxQuat(0.0f, 0.0f, 0.0f, 1.0f));
}

bool zoxDict::GetQuaternion(const char* key, zoxQuat& out, const zoxQuat& defaultValue) const {
	out = defaultValue;
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// The four numbers are stored as read, without normalising.
	std::sscanf(value, "%f %f %f %f", &out.x, &out.y, &out.z, &out.w);
	return true;
}

bool zoxDict::GetColor(const char* key, zoxColor& out) const {
	// The text supplies only the first three components, so the fourth stays 255 for every colour
	// read.
	out = zoxColor(0, 0, 0, 255);
	const char* value = ValueOf(key);
	if (value == nullptr) {
		return false;
	}
	// The "%hhi %hhi %hhi" scan, done with strtol in base 0 (the same number
	// notations) so that 255 lands in a byte as 0xFF without relying on an
	// out-of-range store into a signed char.
	uint8_t* channels[3] = {&out.r, &out.g, &out.b};
	const char* cursor = value;
	for (uint8_t* channel : channels) {
		char* end = nullptr;
		const long number = std::strtol(cursor, &end, 0);
		// No further number: this channel and the ones after it keep 0, so "255 128" gives (255,
		// 128, 0).
		if (end == cursor) {
			break;
		}
		*channel = static_cast<uint8_t>(number);
		cursor = end;
	}
	return true;
}

bool zoxDict::GetColor(const zoxStr& key, zoxColor& out) const {
	return GetColor(key.c_str(), out);
}

// ---------------------------------------------------------------------------
// Numbered lists

template <typename T, typename Parse>
bool zoxDict::GetList(const char* base, zoxArray<T>& out, Parse parse) const {
	bool found = false;
	// Numbering starts at 1 and ends at the first gap: with base_1, base_2 and base_4 present, two
	// values are found. They are appended to whatever out already holds.
	for (int32_t number = 1;; ++number) {
		// The Format ring: probing allocates nothing.
		const char* value = ValueOf(zoxStr::Format("%s_%i", base, number));
		if (value == nullptr) {
			break;
		}
		out.Add(parse(value));
		found = true;
	}
	return found;
}

bool zoxDict::GetStringList(const char* base, zoxArray<zoxStr>& out) const {
	return GetList(base, out, [](const char* value) { return zoxStr(value); });
}

bool zoxDict::GetInt16List(const char* base, zoxArray<short>& out) const {
	return GetList(base, out, [](const char* value) { return static_cast<short>(TextToInt(value)); });
}

bool zoxDict::GetInt32List(const char* base, zoxArray<int>& out) const {
	return GetList(base, out, [](const char* value) { return TextToInt(value); });
}

bool zoxDict::GetFloatList(const char* base, zoxArray<float>& out) const {
	return GetList(base, out, [](const char* value) { return static_cast<float>(std::atof(value)); });
}

bool zoxDict::GetVec3List(const char* base, zoxArray<zoxVec3>& out) const {
	return GetList(base, out, [](const char* value) {
		// Zeroed for each element, so a short text such as "1 2" gives (1, 2, 0).
		zoxVec3 vector(0.0f, 0.0f, 0.0f);
		std::sscanf(value, "%f %f %f", &vector.x, &vector.y, &vector.z);
		return vector;
	});
}

bool zoxDict::GetJoinedStringList(const char* base, zoxStr& out, char separator) const {
	// Starts afresh, where the array getters append.
	out = "";
	bool found = false;
	for (int32_t number = 1;; ++number) {
		const char* value = ValueOf(zoxStr::Format("%s_%i", base, number));
		if (value == nullptr) {
			break;
		}
		out.Concat(value);
		if (separator != '\0') {
			out.Concat(separator);
		}
		found = true;
	}
	// Each value was followed by a separator, so the last one is surplus: "a,b," becomes "a,b".
	// Only one is removed, which keeps a trailing empty value visible.
	if (separator != '\0' && out.Length() > 0 && out.c_str()[out.Length() - 1] == separator) {
		out.Truncate(out.Length() - 1);
	}
	return found;
}

// Appends one name per entry, so a key added twice is listed twice.
void zoxDict::GetAllKeyNames(zoxArray<zoxStr>& out) const {
	for (const zoxHashKey& entry : *this) {
		out.Add(entry.m_key);
	}
}

// ---------------------------------------------------------------------------
// Text block form

bool zoxDict::Serialize(zoxFileHandle* file, const char* name, const char* extra, bool includeEmpty) const {
	if (file == nullptr) {
		return false;
	}
	// A failed write is remembered but does not stop the rest from being attempted; true means
	// every write succeeded.
	bool written = true;
	zoxStr text;
	AppendBlockHeader(text, name, extra);
	// Passed as an argument and not as the format, so a percent sign in a name or value is written
	// literally.
	written &= file->Printf("%s", text.c_str());
	for (const zoxHashKey& entry : *this) {
		if (!includeEmpty && entry.m_value.IsEmpty()) {
			continue;
		}
		text.Clear();
		AppendBlockEntry(text, entry);
		written &= file->Printf("%s", text.c_str());
	}
	written &= file->Printf("%s", blockFooter);
	return written;
}

// Appends to out without clearing it, using the same pieces as Serialize, so several blocks can be
// gathered in one string.
void zoxDict::ToString(zoxStr& out, const char* name, const char* extra, bool includeEmpty) const {
	AppendBlockHeader(out, name, extra);
	for (const zoxHashKey& entry : *this) {
		if (!includeEmpty && entry.m_value.IsEmpty()) {
			continue;
		}
		AppendBlockEntry(out, entry);
	}
	out.Concat(blockFooter);
}
