#include "framework/zoxStr.h"

#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"
#include "framework/zoxBaseFolder.h"
#include "framework/zoxFileHandle.h"
#include "framework/zoxFoundationImports.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kGranule = 32;

// Smallest multiple of 32 strictly greater than n.
int32_t CapacityFor(int32_t n) {
	return (n & ~(kGranule - 1)) + kGranule;
}

// n rounded up to a multiple of 32 (64 stays 64).
int32_t RoundUp32(int32_t n) {
	return (n + kGranule - 1) & ~(kGranule - 1);
}

// An append that outgrows the array: at least twice the old capacity, so
// that n appended bytes cost O(n) copying in all, and never less than the
// rule's size; a multiple of 32 either way.
int32_t AppendCapacityFor(int32_t n, int32_t capacity) {
	const int64_t grown = RoundUp32(static_cast<int32_t>(std::min<int64_t>(
		int64_t{capacity} * 2, int64_t{0x7FFFFFFF} - kGranule)));
	return std::max(CapacityFor(n), static_cast<int32_t>(grown));
}

char* NewZeroed(int32_t size) {
	return new char[static_cast<size_t>(size)]();
}

constexpr int kFormatBuffers = 4;
constexpr int kFormatBufferSize = 1024;

}

const zoxStr zoxStr::emptyString;

// ---------------------------------------------------------------------------
// Construction and assignment

zoxStr::zoxStr() {
	Init();
}

zoxStr::zoxStr(const char* text) {
	if (!text) {
		Init();
		return;
	}
	const int32_t length = static_cast<int32_t>(std::strlen(text));
	m_iCapacity = CapacityFor(length);
	m_pBuffer = NewZeroed(m_iCapacity);
	std::memcpy(m_pBuffer, text, static_cast<size_t>(length));
	m_iLength = length;
}

zoxStr::zoxStr(const char* text, size_t count) {
	if (!text) {
		Init();
		return;
	}
	const int32_t length = static_cast<int32_t>(count);
	m_iCapacity = CapacityFor(length);
	m_pBuffer = NewZeroed(m_iCapacity);
	std::memcpy(m_pBuffer, text, count);
	m_iLength = length;
}

zoxStr::zoxStr(const zoxStr& other) : zoxStr(other.m_pBuffer ? other.m_pBuffer : "", static_cast<size_t>(other.m_iLength)) {
}

zoxStr::zoxStr(const zoxStr& other, size_t start, size_t count) {
	const size_t length = static_cast<size_t>(other.m_iLength);
	if (start >= length) {
		Init();
		return;
	}
	const size_t taken = std::min(count, length - start);
	m_iCapacity = CapacityFor(static_cast<int32_t>(taken));
	m_pBuffer = NewZeroed(m_iCapacity);
	std::memcpy(m_pBuffer, other.m_pBuffer + start, taken);
	m_iLength = static_cast<int32_t>(taken);
}

zoxStr::zoxStr(size_t capacity) {
	// A zero-sized array could not hold the terminator every reader relies on.
	if (capacity == 0) {
		Init();
		return;
	}
	m_iCapacity = static_cast<int32_t>(capacity);
	m_pBuffer = NewZeroed(m_iCapacity);
	m_iLength = 0;
}

zoxStr::zoxStr(zoxStr&& other) noexcept
	: m_pBuffer(other.m_pBuffer), m_iLength(other.m_iLength), m_iCapacity(other.m_iCapacity) {
	other.m_pBuffer = nullptr;
	other.m_iLength = 0;
	other.m_iCapacity = 0;
}

zoxStr::~zoxStr() {
	delete[] m_pBuffer;
	m_pBuffer = nullptr;
	m_iLength = 0;
	m_iCapacity = 0;
}

zoxStr& zoxStr::operator=(const zoxStr& other) {
	if (this == &other || (m_pBuffer && m_pBuffer == other.m_pBuffer)) {
		return *this;
	}
	CopyNew(other.m_pBuffer ? other.m_pBuffer : "", other.m_iLength);
	return *this;
}

zoxStr& zoxStr::operator=(zoxStr&& other) noexcept {
	if (this == &other) {
		return *this;
	}
	delete[] m_pBuffer;
	m_pBuffer = other.m_pBuffer;
	m_iLength = other.m_iLength;
	m_iCapacity = other.m_iCapacity;
	other.m_pBuffer = nullptr;
	other.m_iLength = 0;
	other.m_iCapacity = 0;
	return *this;
}

zoxStr& zoxStr::operator=(const char* text) {
	if (!text) {
		text = "";
	}
	CopyNew(text, static_cast<int32_t>(std::strlen(text)));
	return *this;
}

zoxStr& zoxStr::operator=(bool value) {
	return *this = value ? "true" : "false";
}

void zoxStr::Init() {
	m_pBuffer = NewZeroed(kGranule);
	m_iLength = 0;
	m_iCapacity = kGranule;
}

void zoxStr::Clear() {
	if (m_pBuffer) {
		std::memset(m_pBuffer, 0, static_cast<size_t>(m_iCapacity));
	}
	m_iLength = 0;
}

void zoxStr::CheckSize(int32_t size, bool keep) {
	if (size > 0 && m_iCapacity < size) {
		Resize(size, keep);
	}
}

void zoxStr::Resize(int32_t size, bool keep) {
	if (size <= 0) {
		return;
	}
	const int32_t capacity = RoundUp32(size);
	char* buffer = NewZeroed(capacity);
	int32_t length = 0;
	if (keep && m_pBuffer) {
		length = std::min(m_iLength, capacity - 1);
		std::memcpy(buffer, m_pBuffer, static_cast<size_t>(length));
	}
	delete[] m_pBuffer;
	m_pBuffer = buffer;
	m_iCapacity = capacity;
	m_iLength = length;
}

void zoxStr::CopyNew(const char* text, int32_t count) {
	if (count < 0) {
		count = 0;
	}
	if (count >= m_iCapacity) {
		// The old array stays alive until the copy so that text may point into it.
		char* buffer = NewZeroed(CapacityFor(count));
		std::memcpy(buffer, text, static_cast<size_t>(count));
		delete[] m_pBuffer;
		m_pBuffer = buffer;
		m_iCapacity = CapacityFor(count);
	} else {
		std::memmove(m_pBuffer, text, static_cast<size_t>(count));
		// Clear what the old text left behind so the tail stays zeroed.
		if (m_iLength > count) {
			std::memset(m_pBuffer + count, 0, static_cast<size_t>(m_iLength - count));
		}
	}
	m_pBuffer[count] = '\0';
	m_iLength = count;
}

bool zoxStr::operator==(const zoxStr& other) const {
	return m_iLength == other.m_iLength && std::memcmp(c_str(), other.c_str(), static_cast<size_t>(m_iLength)) == 0;
}

bool zoxStr::operator==(const char* text) const {
	return std::strcmp(c_str(), text ? text : "") == 0;
}

// ---------------------------------------------------------------------------
// Appending and combining

void zoxStr::GrowAndAppend(const char* bytes, int32_t count) {
	if (count <= 0) {
		return;
	}
	const int32_t length = m_iLength;
	if (length + count >= m_iCapacity) {
		const int32_t capacity = AppendCapacityFor(length + count, m_iCapacity);
		// Only the tail past the new text needs zeroing; the rest is copied over.
		char* buffer = new char[static_cast<size_t>(capacity)];
		if (m_pBuffer) {
			std::memcpy(buffer, m_pBuffer, static_cast<size_t>(length));
		}
		// bytes may point into the old array: it is freed only after the copy.
		std::memcpy(buffer + length, bytes, static_cast<size_t>(count));
		std::memset(buffer + length + count, 0, static_cast<size_t>(capacity - length - count));
		delete[] m_pBuffer;
		m_pBuffer = buffer;
		m_iCapacity = capacity;
	} else {
		std::memmove(m_pBuffer + length, bytes, static_cast<size_t>(count));
	}
	m_iLength = length + count;
	m_pBuffer[m_iLength] = '\0';
}

zoxStr& zoxStr::Concat(const char* text, int32_t count) {
	if (text) {
		AppendBytes(text, count);
	}
	return *this;
}

zoxStr& zoxStr::operator+=(const zoxStr& other) {
	if (other.m_pBuffer) {
		AppendBytes(other.m_pBuffer, other.m_iLength);
	}
	return *this;
}

zoxStr& zoxStr::operator+=(bool value) {
	return Concat(value ? "true" : "false");
}

zoxStr zoxStr::operator+(const zoxStr& other) const {
	zoxStr result(*this);
	result += other;
	return result;
}

zoxStr zoxStr::operator+(const char* text) const {
	zoxStr result(*this);
	result.Concat(text);
	return result;
}

zoxStr zoxStr::operator+(bool value) const {
	zoxStr result(*this);
	result += value;
	return result;
}

zoxStr zoxStr::operator+(int value) const {
	zoxStr result(*this);
	result.Concat(Format("%i", value));
	return result;
}

zoxStr zoxStr::operator+(float value) const {
	zoxStr result(*this);
	result.Concat(Format("%f", static_cast<double>(value)));
	return result;
}

zoxStr operator+(const char* text, const zoxStr& str) {
	zoxStr result(text);
	result += str;
	return result;
}

void zoxStr::Copy(const char* source, int32_t count) {
	// Only count bytes are read: source may be shorter than count + 1 bytes.
	CopyNew(source ? source : "", source ? count : 0);
}

void zoxStr::Copy(const char* source) {
	Copy(source, source ? static_cast<int32_t>(std::strlen(source)) : 0);
}

void zoxStr::Insert(const char* text, int32_t position) {
	if (!text || position < 0 || position > m_iLength) {
		return;
	}
	const zoxStr inserted(text);
	const zoxStr tail(*this, static_cast<size_t>(position));
	Truncate(position);
	*this += inserted;
	*this += tail;
}

// ---------------------------------------------------------------------------
// Reading and comparing

char& zoxStr::operator[](int32_t index) {
	const int32_t length = m_iLength;
	zoxAssert(index >= 0 && index < length);
	if (index < 0 || index >= length) {
		// Past "Continue" the caller goes on; it gets a scratch byte, not memory outside the text.
		static char scratch;
		scratch = '\0';
		return scratch;
	}
	return m_pBuffer[index];
}

const char& zoxStr::operator[](int32_t index) const {
	return const_cast<zoxStr&>(*this)[index];
}

bool zoxStr::operator<(const zoxStr& other) const {
	return std::strcmp(c_str(), other.c_str()) < 0;
}

int zoxStr::StrCmp(const char* a, const char* b) {
	return std::strcmp(a, b);
}

int zoxStr::StrCaseCmp(const char* a, const char* b) {
	return strcasecmp(a, b);
}

int zoxStr::StrCaseCmp(const zoxStr& other) const {
	return strcasecmp(c_str(), other.c_str());
}

int zoxStr::StrCaseCmp(const char* text) const {
	return strcasecmp(c_str(), text);
}

int zoxStr::StrNCaseCmp(const zoxStr& other, size_t count) const {
	return strncasecmp(c_str(), other.c_str(), count);
}

int zoxStr::StrNCaseCmp(const char* text, size_t count) const {
	return strncasecmp(c_str(), text, count);
}

bool zoxStr::CompareCase(const char* a, const char* b) {
	return std::strcmp(a, b) != 0;
}

bool zoxStr::CompareCase(const zoxStr& a, const zoxStr& b) {
	return CompareCase(a.c_str(), b.c_str());
}

bool zoxStr::Compare(const char* a, const char* b) {
	const unsigned char* left = reinterpret_cast<const unsigned char*>(a);
	const unsigned char* right = reinterpret_cast<const unsigned char*>(b);
	for (;; ++left, ++right) {
		if (std::tolower(*left) != std::tolower(*right)) {
			return true;
		}
		if (*left == '\0') {
			return false;
		}
	}
}

bool zoxStr::Compare(const zoxStr& a, const zoxStr& b) {
	return Compare(a.c_str(), b.c_str());
}

bool zoxStr::StartsWith(const zoxStr& other) const {
	return other.m_iLength <= m_iLength && std::memcmp(c_str(), other.c_str(), static_cast<size_t>(other.m_iLength)) == 0;
}

bool zoxStr::Contains(const char* text) const {
	return Contains(c_str(), text);
}

bool zoxStr::Contains(const zoxStr& text) const {
	return Contains(c_str(), text.c_str());
}

bool zoxStr::Contains(const char* haystack, const char* needle) {
	return haystack && needle && std::strstr(haystack, needle) != nullptr;
}

int32_t zoxStr::IndexOf(const char* text) const {
	return IndexOf(c_str(), text);
}

int32_t zoxStr::IndexOf(const zoxStr& text) const {
	return IndexOf(c_str(), text.c_str());
}

int32_t zoxStr::IndexOf(const char* haystack, const char* needle) {
	if (!haystack || !needle || needle[0] == '\0') {
		return -1;
	}
	for (int32_t i = 0; haystack[i] != '\0'; ++i) {
		int32_t j = 0;
		while (needle[j] != '\0' && haystack[i + j] == needle[j]) {
			++j;
		}
		if (needle[j] == '\0') {
			return i;
		}
	}
	return -1;
}

int32_t zoxStr::Find(const char* text, int32_t start) const {
	if (!text || start < 0 || start >= m_iLength) {
		return -1;
	}
	const char* found = std::strstr(m_pBuffer + start, text);
	return found ? static_cast<int32_t>(found - m_pBuffer) : -1;
}

int32_t zoxStr::Find(const zoxStr& text, int32_t start) const {
	return Find(text.c_str(), start);
}

namespace {
void MarkSet(bool (&table)[256], const char* set) {
	std::memset(table, 0, sizeof(table));
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(set); p && *p; ++p) {
		table[*p] = true;
	}
}
}

int32_t zoxStr::FindFirstOf(const char* set, int32_t start) const {
	if (start < 0 || start >= m_iLength) {
		return -1;
	}
	bool table[256];
	MarkSet(table, set);
	for (int32_t i = start; i < m_iLength; ++i) {
		if (table[static_cast<unsigned char>(m_pBuffer[i])]) {
			return i;
		}
	}
	return -1;
}

int32_t zoxStr::FindFirstNotOf(const char* set, int32_t start) const {
	if (start < 0 || start >= m_iLength) {
		return -1;
	}
	bool table[256];
	MarkSet(table, set);
	for (int32_t i = start; i < m_iLength; ++i) {
		if (!table[static_cast<unsigned char>(m_pBuffer[i])]) {
			return i;
		}
	}
	return -1;
}

int32_t zoxStr::FindFirstOf(char c) const {
	if (m_iLength <= 0) {
		return -1;
	}
	// Searching for NUL finds the terminator.
	const void* found = std::memchr(m_pBuffer, c, static_cast<size_t>(m_iLength) + 1);
	return found ? static_cast<int32_t>(static_cast<const char*>(found) - m_pBuffer) : -1;
}

int32_t zoxStr::FindLastOf(char c) const {
	for (int32_t i = m_iLength - 1; i >= 0; --i) {
		if (m_pBuffer[i] == c) {
			return i;
		}
	}
	return -1;
}

int32_t zoxStr::FindLastOf(const char* set) const {
	bool table[256];
	MarkSet(table, set);
	for (int32_t i = m_iLength - 1; i >= 0; --i) {
		if (table[static_cast<unsigned char>(m_pBuffer[i])]) {
			return i;
		}
	}
	return -1;
}

int zoxStr::Atoi() const {
	return std::atoi(c_str());
}

float zoxStr::Atof() const {
	return static_cast<float>(std::atof(c_str()));
}

char* zoxStr::Strdup() const {
	char* copy = new char[static_cast<size_t>(m_iLength) + 1];
	std::memcpy(copy, c_str(), static_cast<size_t>(m_iLength));
	copy[m_iLength] = '\0';
	return copy;
}

char* zoxStr::Strdup(const zoxStr& text) {
	return text.Strdup();
}

// ---------------------------------------------------------------------------
// Editing in place

zoxStr& zoxStr::Truncate(int32_t count) {
	if (count >= 0 && count < m_iLength) {
		std::memset(m_pBuffer + count, 0, static_cast<size_t>(m_iLength - count));
		m_iLength = count;
	}
	return *this;
}

zoxStr& zoxStr::Erase(size_t start, size_t count) {
	const size_t length = static_cast<size_t>(m_iLength);
	if (count == 0 || start >= length) {
		return *this;
	}
	if (count == npos) {
		return Truncate(static_cast<int32_t>(start));
	}
	const size_t removed = std::min(count, length - start);
	std::memmove(m_pBuffer + start, m_pBuffer + start + removed, length - start - removed);
	std::memset(m_pBuffer + length - removed, 0, removed);
	m_iLength = static_cast<int32_t>(length - removed);
	return *this;
}

zoxStr& zoxStr::ToUpper() {
	for (int32_t i = 0; i < m_iLength; ++i) {
		if (m_pBuffer[i] >= 'a' && m_pBuffer[i] <= 'z') {
			m_pBuffer[i] = static_cast<char>(m_pBuffer[i] - 'a' + 'A');
		}
	}
	return *this;
}

zoxStr& zoxStr::ToLower() {
	for (int32_t i = 0; i < m_iLength; ++i) {
		if (m_pBuffer[i] >= 'A' && m_pBuffer[i] <= 'Z') {
			m_pBuffer[i] = static_cast<char>(m_pBuffer[i] - 'A' + 'a');
		}
	}
	return *this;
}

int32_t zoxStr::Replace(const char* set, char c) {
	bool repltable[256];
	MarkSet(repltable, set);
	int32_t replaced = 0;
	for (int32_t i = 0; i < m_iLength; ++i) {
		if (repltable[static_cast<unsigned char>(m_pBuffer[i])]) {
			m_pBuffer[i] = c;
			++replaced;
		}
	}
	return replaced;
}

int32_t zoxStr::ReplaceNot(const char* set, char c) {
	bool repltable[256];
	MarkSet(repltable, set);
	int32_t replaced = 0;
	for (int32_t i = 0; i < m_iLength; ++i) {
		if (!repltable[static_cast<unsigned char>(m_pBuffer[i])]) {
			m_pBuffer[i] = c;
			++replaced;
		}
	}
	return replaced;
}

zoxStr& zoxStr::NormalizeSlashes() {
	for (int32_t i = 0; i < m_iLength; ++i) {
		if (m_pBuffer[i] == '\\') {
			m_pBuffer[i] = '/';
		}
	}
	return *this;
}

zoxStr& zoxStr::NormalizeSlashesEx() {
	NormalizeSlashes();
	int32_t length = m_iLength;
	while (length > 1 && m_pBuffer[length - 1] == '/') {
		m_pBuffer[--length] = '\0';
	}
	int32_t write = 0;
	for (int32_t read = 0; read < length; ++read) {
		if (m_pBuffer[read] == '/' && write > 0 && m_pBuffer[write - 1] == '/') {
			continue;
		}
		m_pBuffer[write++] = m_pBuffer[read];
	}
	std::memset(m_pBuffer + write, 0, static_cast<size_t>(m_iLength - write));
	m_iLength = write;
	return *this;
}

zoxStr& zoxStr::StripPath() {
	const int32_t separator = FindLastOf("/\\");
	if (separator >= 0) {
		*this = zoxStr(*this, static_cast<size_t>(separator) + 1);
	}
	return *this;
}

zoxStr& zoxStr::StripExtension() {
	const int32_t dot = FindLastOf('.');
	if (dot >= 0) {
		Truncate(dot);
	}
	return *this;
}

zoxStr& zoxStr::StripFile() {
	if (FindLastOf('.') < 0) {
		return *this;
	}
	const int32_t separator = FindLastOf("/\\");
	if (separator >= 0) {
		Truncate(separator + 1);
	}
	return *this;
}

// ---------------------------------------------------------------------------
// Building new text

zoxStr zoxStr::Substr(int32_t start, int32_t count) const {
	if (m_iLength <= 0 || start < 0 || start >= m_iLength || count < 0) {
		return zoxStr();
	}
	const int32_t taken = start + count < m_iLength ? count : m_iLength - start;
	return zoxStr(m_pBuffer + start, static_cast<size_t>(taken));
}

zoxStr zoxStr::Left(int32_t count) const {
	count = std::max(count, 0);
	zoxStr result(static_cast<size_t>(count) + 1);
	const int32_t taken = std::min(count, m_iLength);
	std::memcpy(result.m_pBuffer, c_str(), static_cast<size_t>(taken));
	result.m_iLength = taken;
	return result;
}

zoxStr zoxStr::Right(int32_t count) const {
	count = std::max(count, 0);
	zoxStr result(static_cast<size_t>(count) + 1);
	const int32_t taken = std::min(count, m_iLength);
	std::memcpy(result.m_pBuffer, c_str() + m_iLength - taken, static_cast<size_t>(taken));
	result.m_iLength = taken;
	return result;
}

zoxStr zoxStr::Mid(size_t start, size_t count) const {
	if (start > static_cast<size_t>(m_iLength)) {
		return zoxStr();
	}
	return zoxStr(*this, start, count);
}

zoxStr zoxStr::ReplaceSubstr(const zoxStr& find, const zoxStr& replacement) const {
	if (find.IsEmpty() || find == replacement) {
		return *this;
	}
	zoxStr result;
	int32_t position = 0;
	for (;;) {
		const int32_t found = Find(find, position);
		if (found < 0) {
			break;
		}
		result.Concat(m_pBuffer + position, found - position);
		result += replacement;
		position = found + find.m_iLength;
	}
	if (position < m_iLength) {
		result.Concat(m_pBuffer + position, m_iLength - position);
	}
	return result;
}

namespace {
// The one-separator split walk shared by the member and the static form.
void SplitBytes(const char* text, int32_t length, zoxArray<zoxStr>& out, char separator) {
	if (length <= 0) {
		return;
	}
	int32_t start = 0;
	int32_t run = 0;
	for (int32_t i = 0; i < length; ++i) {
		if (text[i] == separator) {
			out.Add(zoxStr(text + start, static_cast<size_t>(run)));
			start += run + 1;
			run = 0;
		} else {
			++run;
		}
	}
	if (run > 0 && start > 0) {
		out.Add(zoxStr(text + start, static_cast<size_t>(run)));
	}
}
}

void zoxStr::Split(zoxArray<zoxStr>& out, char separator) const {
	SplitBytes(c_str(), m_iLength, out, separator);
}

void zoxStr::Split(const char* text, zoxArray<zoxStr>& out, char separator) {
	if (text) {
		SplitBytes(text, static_cast<int32_t>(std::strlen(text)), out, separator);
	}
}

void zoxStr::Split(zoxArray<zoxStr>& out, const char* separators, bool keepEmpty) const {
	if (m_iLength <= 0 || !separators || separators[0] == '\0') {
		return;
	}
	bool table[256];
	MarkSet(table, separators);
	int32_t start = 0;
	int32_t run = 0;
	for (int32_t i = 0; i < m_iLength; ++i) {
		if (table[static_cast<unsigned char>(m_pBuffer[i])]) {
			if (run > 0 || keepEmpty) {
				out.Add(zoxStr(m_pBuffer + start, static_cast<size_t>(run)));
			}
			start += run + 1;
			run = 0;
		} else {
			++run;
		}
	}
	if (run > 0 && start > 0) {
		out.Add(zoxStr(m_pBuffer + start, static_cast<size_t>(run)));
	}
}

zoxStr zoxStr::ToString(int value, int radix) {
	zoxStr result;
	if (radix < 2 || radix > 36) {
		return result;
	}
	// Unsigned arithmetic: the magnitude of INT_MIN does not fit an int.
	const bool negative = radix == 10 && value < 0;
	uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
	char digits[33];
	int count = 0;
	do {
		const uint32_t digit = magnitude % static_cast<uint32_t>(radix);
		digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
		magnitude /= static_cast<uint32_t>(radix);
	} while (magnitude != 0);
	if (negative) {
		result.Concat('-');
	}
	while (count > 0) {
		result.Concat(digits[--count]);
	}
	return result;
}

zoxStr zoxStr::ToString(unsigned value) {
	return zoxStr(Format("%u", value));
}

zoxStr zoxStr::ToString(bool value) {
	return zoxStr(value ? "1" : "0");
}

zoxStr zoxStr::ToString(float value) {
	return zoxStr(Format("%f", static_cast<double>(value)));
}

zoxStr zoxStr::ToString(double value) {
	return zoxStr(Format("%f", value));
}

// ---------------------------------------------------------------------------
// Formatting

namespace {
// Each thread has its own ring: the game thread formats file names while the
// main thread formats others, and one shared ring let either overwrite a
// result the other was still reading.
thread_local char t_formatBuffers[kFormatBuffers][kFormatBufferSize];
thread_local int t_formatNext = 0;

char* NextFormatBuffer() {
	char* buffer = t_formatBuffers[t_formatNext];
	t_formatNext = (t_formatNext + 1) % kFormatBuffers;
	return buffer;
}
}

const char* zoxStr::Format(const char* fmt, ...) {
	char* buffer = NextFormatBuffer();
	va_list args;
	va_start(args, fmt);
	VSNPrintf(buffer, kFormatBufferSize, fmt, args);
	va_end(args);
	return buffer;
}

const char* zoxStr::FormatVA(const char* fmt, va_list args) {
	char* buffer = NextFormatBuffer();
	VSNPrintf(buffer, kFormatBufferSize, fmt, args);
	return buffer;
}

size_t zoxStr::VSNPrintf(char* dest, size_t size, const char* fmt, va_list args) {
	if (size == 0) {
		return 0;
	}
	const size_t written = static_cast<size_t>(std::vsnprintf(dest, size, fmt, args));
	if (written < size) {
		return written;
	}
	dest[size - 1] = '\0';
	return size - 1;
}

size_t zoxStr::SNPrintf(char* dest, size_t size, const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	const size_t written = VSNPrintf(dest, size, fmt, args);
	va_end(args);
	return written;
}

void zoxStr::Strncpy(char* sDest, const char* sSrc, size_t size) {
	zoxAssert(sDest);
	zoxAssert(sSrc);
	if (!sDest || !sSrc || size == 0) {
		return;
	}
	std::strncpy(sDest, sSrc, size - 1);
	sDest[size - 1] = '\0';
}

zoxStr zoxStr::FormatPath(const char* name) {
	const char* base = zoxBaseFolder::Get();
	zoxStr path(Format("%s/%s", base, name ? name : ""));
	path.NormalizeSlashes();
	// A base folder given with its closing slash ("-basepath /games/x/")
	// joins with one slash, not two; a root folder keeps its own.
	const int32_t join = static_cast<int32_t>(std::strlen(base));
	int32_t start = join;
	while (start > 0 && path[start - 1] == '/') {
		--start;
	}
	if (start < join) {
		path.Erase(static_cast<size_t>(start), static_cast<size_t>(join - start));
	}
	return path;
}

void zoxStr::WriteToFile(const char* path) const {
	if (m_iLength <= 0) {
		return;
	}
	const zoxStr fullPath = FormatPath(path);
	const auto openReplace = zoxFoundation::Imports().openReplace;
	zoxFileHandle* file = openReplace ? openReplace(fullPath.c_str()) : nullptr;
	if (!file) {
		const int error = errno;
		zoxFoundation::Print("zoxStr::WriteToFile: Unable to write %s (%s)\n", fullPath.c_str(), std::strerror(error));
		return;
	}
	// A failed write warns and keeps the file that was there.
	file->Write(m_pBuffer, m_iLength);
	file->Finish();
	delete file;
}

// ---------------------------------------------------------------------------
// Hashing

uint32_t zoxStr::HashNoCase() const {
	return HashNoCase(c_str());
}

namespace {

constexpr uint32_t HASH_FACTOR = 65599u;

}

#if defined(__SSE2__)

namespace {

// HASH_FACTOR to the power exponent, modulo 2^32.
constexpr uint32_t HashPower(int exponent) {
	uint32_t power = 1;
	for (int i = 0; i < exponent; ++i) {
		power *= HASH_FACTOR;
	}
	return power;
}

// The factor is odd, so it has an inverse modulo 2^32 (Newton's iteration
// doubles the correct low bits each step).
constexpr uint32_t HashInverse() {
	uint32_t inverse = HASH_FACTOR;
	for (int i = 0; i < 5; ++i) {
		inverse *= 2u - HASH_FACTOR * inverse;
	}
	return inverse;
}
static_assert(HASH_FACTOR * HashInverse() == 1u, "the hash factor's inverse");

// h = h * 65599 + byte is a polynomial modulo 2^32: sixteen bytes at a time
// add up as byte i times 65599^(15 - i). Each power splits into 16-bit halves
// for the SSE2 multiply-add of 16-bit lanes: a byte times the low half (taken
// signed, its borrow carried into the high half), plus the byte times the high
// half shifted up 16 bits, which only the low 16 bits of that product reach.
struct hashHalves_s {
	alignas(16) int16_t low[16];
	alignas(16) int16_t high[16];
};

constexpr hashHalves_s HashHalves() {
	hashHalves_s halves{};
	for (int i = 0; i < 16; ++i) {
		const uint32_t power = HashPower(15 - i);
		const uint32_t low = power & 0xFFFFu;
		const uint32_t borrow = low >= 0x8000u ? 1u : 0u;
		halves.low[i] = static_cast<int16_t>(static_cast<int32_t>(low) - static_cast<int32_t>(borrow << 16));
		halves.high[i] = static_cast<int16_t>(static_cast<uint16_t>((power >> 16) + borrow));
	}
	return halves;
}
constexpr hashHalves_s kHashHalves = HashHalves();

// 65599^-n: a text padded with n zero bytes at its end hashes to its own hash
// times 65599^n.
struct hashUnpad_s {
	uint32_t factor[17];
};

constexpr hashUnpad_s HashUnpad() {
	hashUnpad_s unpad{};
	uint32_t factor = 1;
	for (int i = 0; i <= 16; ++i) {
		unpad.factor[i] = factor;
		factor *= HashInverse();
	}
	return unpad;
}
constexpr hashUnpad_s kHashUnpad = HashUnpad();

// Sixteen 0xFF then sixteen 0: sixteen bytes loaded from 16 - n keep the
// first n lanes.
alignas(16) constexpr unsigned char kFirstLanes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i FirstLanes(uint32_t count) {
	return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstLanes + 16 - count));
}

// ASCII capitals lowered: 'A'..'Z' moved to the bottom of the signed range.
inline __m128i FoldCase(__m128i bytes) {
	const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
	const __m128i capital = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
	return _mm_add_epi8(bytes, _mm_and_si128(capital, _mm_set1_epi8('a' - 'A')));
}

// The sixteen bytes' part of the hash: byte i times 65599^(15 - i).
inline uint32_t BlockSum(__m128i bytes) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i* low = reinterpret_cast<const __m128i*>(kHashHalves.low);
	const __m128i* high = reinterpret_cast<const __m128i*>(kHashHalves.high);
	const __m128i first = _mm_unpacklo_epi8(bytes, zero);
	const __m128i second = _mm_unpackhi_epi8(bytes, zero);
	const __m128i lows = _mm_add_epi32(_mm_madd_epi16(first, low[0]), _mm_madd_epi16(second, low[1]));
	const __m128i highs = _mm_add_epi32(_mm_madd_epi16(first, high[0]), _mm_madd_epi16(second, high[1]));
	__m128i sum = _mm_add_epi32(lows, _mm_slli_epi32(highs, 16));
	sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
	sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
	return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

}

// Aligned sixteen-byte blocks: a block never crosses a page, so reading the
// bytes around the text (before its start, after its terminator) is safe;
// they are zeroed before they count, and leading zeros add nothing to the
// hash. The sanitizers would report those bytes, so they look away here.
__attribute__((no_sanitize("address", "thread"))) uint32_t zoxStr::HashNoCase(const char* text) {
	if (!text) {
		return 0;
	}
	const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text) & 15u);
	const __m128i* block = reinterpret_cast<const __m128i*>(text - offset);
	const __m128i zero = _mm_setzero_si128();
	__m128i bytes = _mm_andnot_si128(FirstLanes(offset), _mm_load_si128(block));
	uint32_t ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) & (0xFFFFu << offset);
	constexpr uint32_t blockPower = HashPower(16);
	uint32_t hash = 0;
	while (ends == 0) {
		hash = hash * blockPower + BlockSum(FoldCase(bytes));
		bytes = _mm_load_si128(++block);
		ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
	}
	// The last block counted up to the terminator, as if padded with zeros.
	const uint32_t length = static_cast<uint32_t>(__builtin_ctz(ends));
	hash = hash * blockPower + BlockSum(_mm_and_si128(FoldCase(bytes), FirstLanes(length)));
	return hash * kHashUnpad.factor[16 - length];
}

#else

namespace {

// A byte as the case-blind hash takes it: unsigned, ASCII capitals lowered
// and nothing else (as the C library's tolower in the "C" locale).
constexpr uint32_t FoldedByte(unsigned char c) {
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}

uint32_t zoxStr::HashNoCase(const char* text) {
	uint32_t hash = 0;
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
		hash = hash * HASH_FACTOR + FoldedByte(*p);
	}
	return hash;
}

#endif

// ---------------------------------------------------------------------------
// UTF-8

namespace {

// Walks whole characters; the result is the count, and *invalid says whether a
// byte that cannot begin a character stopped the walk.
int32_t WalkUTF8(const char* text, bool* invalid) {
	*invalid = false;
	int32_t count = 0;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	while (p && *p) {
		const int32_t length = zoxUCS4Str::CharLengthUTF8(*p);
		if (length < 0) {
			*invalid = true;
			return count;
		}
		for (int32_t i = 1; i < length; ++i) {
			if (p[i] == '\0') {
				return count;
			}
		}
		p += length;
		++count;
	}
	return count;
}

struct cp1252Pair_s {
	uint32_t codePoint;
	unsigned char byte;
};

}

int32_t zoxUCS4Str::CharLengthUTF8(uint8_t lead) {
	if (lead < 0x80) {
		return 1;
	}
	if (lead < 0xC0) {
		return -1;
	}
	if (lead < 0xE0) {
		return 2;
	}
	if (lead < 0xF0) {
		return 3;
	}
	if (lead < 0xF8) {
		return 4;
	}
	if (lead < 0xFC) {
		return 5;
	}
	if (lead < 0xFE) {
		return 6;
	}
	return -1;
}

int32_t zoxUCS4Str::LengthUTF8(const char* text, int32_t& count) {
	count = 0;
	bool invalid = false;
	count = WalkUTF8(text, &invalid);
	return invalid ? -1 : 0;
}

int32_t zoxStr::CharLength(const char* text) {
	bool invalid = false;
	return WalkUTF8(text, &invalid);
}

int32_t zoxStr::CutUTF8(const char* text, int32_t length, int32_t most) {
	if (most >= length) {
		return length;
	}
	if (most <= 0) {
		return 0;
	}
	// The lead byte of the character the byte at most belongs to, at most
	// three continuation bytes back.
	int32_t lead = most;
	while (lead > 0 && most - lead < 3 && zoxUCS4Str::CharLengthUTF8(static_cast<uint8_t>(text[lead])) < 0) {
		--lead;
	}
	const int32_t size = zoxUCS4Str::CharLengthUTF8(static_cast<uint8_t>(text[lead]));
	return lead < most && size > most - lead ? lead : most;
}

namespace {

// The C1 control whose UTF-8 form starts at at (0xC2, 0x80 to 0x9F), or -1.
int32_t C1At(const char* text, int32_t at, int32_t length) {
	const uint8_t lead = static_cast<uint8_t>(text[at]);
	if (lead != 0xC2 || at + 1 >= length) {
		return -1;
	}
	const uint8_t next = static_cast<uint8_t>(text[at + 1]);
	return next >= 0x80 && next <= 0x9F ? next : -1;
}

}

namespace {
// One pass of RemoveControls: the bytes around what it took out can meet
// in a new sequence, so it runs until nothing more goes.
int32_t RemoveControlsOnce(char* text, int32_t length);
}

int32_t zoxStr::RemoveControls(char* text, int32_t length) {
	int32_t before = length;
	for (length = RemoveControlsOnce(text, length); length < before; length = RemoveControlsOnce(text, length)) {
		before = length;
	}
	return length;
}

namespace {
int32_t RemoveControlsOnce(char* text, int32_t length) {
	constexpr uint8_t ESC = 0x1b;
	constexpr uint8_t BEL = 0x07;
	int32_t out = 0;
	int32_t at = 0;
	// Past a string sequence's body: to BEL, ESC \, or C1 ST.
	auto skipString = [&] {
		while (at < length) {
			const uint8_t c = static_cast<uint8_t>(text[at]);
			if (c == BEL) {
				++at;
				return;
			}
			if (c == ESC && at + 1 < length && text[at + 1] == '\\') {
				at += 2;
				return;
			}
			if (C1At(text, at, length) == 0x9C) {
				at += 2;
				return;
			}
			++at;
		}
	};
	// Past a control sequence's parameter and intermediate bytes and its
	// final byte (0x40 to 0x7E); a byte outside them ends it unkept.
	auto skipControl = [&] {
		while (at < length) {
			const uint8_t c = static_cast<uint8_t>(text[at]);
			if (c >= 0x20 && c <= 0x3F) {
				++at;
				continue;
			}
			if (c >= 0x40 && c <= 0x7E) {
				++at;
			}
			return;
		}
	};
	while (at < length) {
		const uint8_t c = static_cast<uint8_t>(text[at]);
		const int32_t c1 = C1At(text, at, length);
		if (c == ESC) {
			++at;
			if (at >= length) {
				break;
			}
			const uint8_t kind = static_cast<uint8_t>(text[at]);
			// A second escape starts a sequence of its own.
			if (kind == ESC) {
				continue;
			}
			++at;
			if (kind == '[') {
				skipControl();
			} else if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
				skipString();
			} else if (kind >= 0x20 && kind <= 0x2F) {
				// Intermediate bytes, then the final one.
				skipControl();
			}
			continue;
		}
		if (c1 >= 0) {
			at += 2;
			if (c1 == 0x9B) {
				skipControl();
			} else if (c1 == 0x9D || c1 == 0x90 || c1 == 0x98 || c1 == 0x9E || c1 == 0x9F) {
				skipString();
			}
			continue;
		}
		text[out++] = c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
		++at;
	}
	text[out] = '\0';
	return out;
}
}

bool zoxStr::ValidUTF8() const {
	for (int32_t i = 0; i < m_iLength; ++i) {
		const unsigned char c = static_cast<unsigned char>(m_pBuffer[i]);
		if (c < 0x80 || (c >= 0xC0 && c <= 0xFD)) {
			return true;
		}
	}
	return false;
}

zoxUCS4Str zoxUCS4Str::FromCString(const char* text, int32_t encoding) {
	zoxUCS4Str result;
	if (!text) {
		return result;
	}
	if (encoding != 0) {
		const size_t length = std::strlen(text);
		result.m_size = length + 1;
		result.m_pBuffer = new uint32_t[result.m_size]();
		for (size_t i = 0; i < length; ++i) {
			result.m_pBuffer[i] = static_cast<unsigned char>(text[i]);
		}
		return result;
	}

	bool invalid = false;
	const int32_t count = WalkUTF8(text, &invalid);
	if (invalid) {
		return result;
	}
	result.m_size = static_cast<size_t>(count) + 1;
	result.m_pBuffer = new uint32_t[result.m_size]();
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	static const uint32_t leadMasks[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
	for (int32_t i = 0; i < count; ++i) {
		const int32_t length = CharLengthUTF8(*p);
		uint32_t codePoint = *p & leadMasks[length];
		for (int32_t k = 1; k < length; ++k) {
			codePoint = (codePoint << 6) | (p[k] & 0x3Fu);
		}
		result.m_pBuffer[i] = codePoint;
		p += length;
	}
	return result;
}

zoxUCS4Str::zoxUCS4Str(const zoxUCS4Str& other) {
	if (other.m_size > 0 && other.m_pBuffer) {
		m_size = other.m_size;
		m_pBuffer = new uint32_t[m_size];
		std::memcpy(m_pBuffer, other.m_pBuffer, m_size * sizeof(uint32_t));
	}
}

zoxUCS4Str::zoxUCS4Str(zoxUCS4Str&& other) noexcept : m_pBuffer(other.m_pBuffer), m_size(other.m_size) {
	other.m_pBuffer = nullptr;
	other.m_size = 0;
}

zoxUCS4Str::~zoxUCS4Str() {
	delete[] m_pBuffer;
}

zoxUCS4Str& zoxUCS4Str::operator=(const zoxUCS4Str& other) {
	if (this != &other) {
		zoxUCS4Str copy(other);
		*this = std::move(copy);
	}
	return *this;
}

zoxUCS4Str& zoxUCS4Str::operator=(zoxUCS4Str&& other) noexcept {
	if (this != &other) {
		delete[] m_pBuffer;
		m_pBuffer = other.m_pBuffer;
		m_size = other.m_size;
		other.m_pBuffer = nullptr;
		other.m_size = 0;
	}
	return *this;
}

uint32_t zoxUCS4Str::operator[](size_t idx) const {
	zoxAssert(m_pBuffer != nullptr);
	zoxAssert(idx < m_size);
	if (!m_pBuffer || idx >= m_size) {
		return 0;
	}
	return m_pBuffer[idx];
}

namespace {

// Windows-1252 bytes 0x80-0x9F that the code page defines, by code point.
const cp1252Pair_s cp1252chars[27] = {
		{0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
		{0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
		{0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
		{0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
		{0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
};

// The length of the whole, shortest-form UTF-8 character at p; 0 when none starts there.
int32_t WholeUTF8Length(const unsigned char* p) {
	const unsigned char lead = p[0];
	int32_t length = 0;
	uint32_t codePoint = 0;
	uint32_t smallest = 0;
	if (lead >= 0xC2 && lead <= 0xDF) {
		length = 2;
		codePoint = lead & 0x1Fu;
		smallest = 0x80;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		length = 3;
		codePoint = lead & 0x0Fu;
		smallest = 0x800;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		length = 4;
		codePoint = lead & 0x07u;
		smallest = 0x10000;
	} else {
		return 0;
	}
	for (int32_t i = 1; i < length; ++i) {
		if ((p[i] & 0xC0u) != 0x80u) {
			return 0;
		}
		codePoint = (codePoint << 6) | (p[i] & 0x3Fu);
	}
	if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
		return 0;
	}
	return length;
}

void AppendUTF8(zoxStr& out, uint32_t codePoint) {
	if (codePoint < 0x80) {
		out.Concat(static_cast<char>(codePoint));
	} else if (codePoint < 0x800) {
		out.Concat(static_cast<char>(0xC0 | (codePoint >> 6)));
		out.Concat(static_cast<char>(0x80 | (codePoint & 0x3F)));
	} else {
		out.Concat(static_cast<char>(0xE0 | (codePoint >> 12)));
		out.Concat(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
		out.Concat(static_cast<char>(0x80 | (codePoint & 0x3F)));
	}
}

}

zoxStr zoxStr::TerminalText(const char* text) {
	zoxStr result;
	if (!text) {
		return result;
	}
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	while (*p) {
		if (*p < 0x80) {
			result.Concat(static_cast<char>(*p));
			++p;
			continue;
		}
		if (const int32_t length = WholeUTF8Length(p)) {
			result.Concat(reinterpret_cast<const char*>(p), length);
			p += length;
			continue;
		}
		uint32_t codePoint = *p;
		if (codePoint < 0xA0) {
			codePoint = '?';
			for (const cp1252Pair_s& pair : cp1252chars) {
				if (pair.byte == *p) {
					codePoint = pair.codePoint;
				}
			}
		}
		AppendUTF8(result, codePoint);
		++p;
	}
	return result;
}

zoxStr zoxStr::UTF8CharToString(const char* text) {
	zoxStr result;
	if (!text) {
		return result;
	}
	// Decoded here rather than through zoxUCS4Str, which gives up on the
	// whole text at the first bad byte: translations and player names come
	// from files and peers, and one damaged character must not blank a line.
	// A byte that cannot start a character, a sequence cut short (never read
	// past its zero), an overlong form or a surrogate each become one '?'.
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	while (*p) {
		const unsigned char lead = *p;
		int32_t length = 0;
		uint32_t codePoint = 0;
		uint32_t smallest = 0;
		if (lead < 0x80) {
			length = 1;
			codePoint = lead;
		} else if (lead >= 0xC2 && lead <= 0xDF) {
			length = 2;
			codePoint = lead & 0x1Fu;
			smallest = 0x80;
		} else if (lead >= 0xE0 && lead <= 0xEF) {
			length = 3;
			codePoint = lead & 0x0Fu;
			smallest = 0x800;
		} else if (lead >= 0xF0 && lead <= 0xF4) {
			length = 4;
			codePoint = lead & 0x07u;
			smallest = 0x10000;
		} else {
			result.Concat('?');
			++p;
			continue;
		}
		int32_t read = 1;
		while (read < length && (p[read] & 0xC0u) == 0x80u) {
			codePoint = (codePoint << 6) | (p[read] & 0x3Fu);
			++read;
		}
		p += read;
		if (read < length || codePoint < smallest || codePoint > 0x10FFFF ||
			(codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
			result.Concat('?');
			continue;
		}
		if (codePoint == 0xFEFF) {
			continue;
		}
		if ((codePoint >= 1 && codePoint <= 127) || (codePoint >= 160 && codePoint <= 255)) {
			result.Concat(static_cast<char>(codePoint));
			continue;
		}
		char replacement = '?';
		if (codePoint >= 0x0152 && codePoint <= 0x2122) {
			const cp1252Pair_s* end = cp1252chars + 27;
			const cp1252Pair_s* found = std::lower_bound(cp1252chars, end, codePoint,
				[](const cp1252Pair_s& pair, uint32_t value) { return pair.codePoint < value; });
			if (found != end && found->codePoint == codePoint) {
				replacement = static_cast<char>(found->byte);
			}
		}
		result.Concat(replacement);
	}
	return result;
}

// The dictionary is only needed here, so it is included next to its one user.
#include "framework/zoxDict.h"

zoxStr zoxStr::ReplaceAll(const zoxDict& replacements) const {
	// The dictionary's own order, bucket 0 upwards and each chain from its
	// head; every step works on the previous step's result.
	zoxStr result(*this);
	for (const zoxHashKey& entry : replacements) {
		result = result.ReplaceSubstr(entry.m_key, entry.m_value);
	}
	return result;
}
