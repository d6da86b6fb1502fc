#pragma once
/*
  zoxStr: the engine's one text type, an owned, growable, NUL-terminated byte
  string in a heap buffer. Text is bytes; lengths and positions count bytes.

  Capacity rule: when an operation needs room for n bytes and the capacity is
  not greater than n, the buffer becomes a zeroed array of the smallest multiple
  of 32 strictly greater than n; an append that outgrows the array takes at
  least twice the old capacity (rounded to 32), so building a text by appends
  costs linear time. The capacity never shrinks on assignment,
  append, truncation or erasure. There is no inline storage: even an empty
  string owns a zeroed 32-byte array. Strings are relocated bitwise by the
  engine's arrays, so nothing here points into itself.

  A moved-from string has no buffer (length and capacity 0); it may only be
  destroyed or assigned to.

  Format and FormatVA share one ring of buffers per thread: a result lives
  through the next three calls on the same thread, whatever other threads do.
*/
#include "framework/zoxArrayFwd.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

class zoxDict;

class zoxStr {
public:
	static constexpr size_t npos = static_cast<size_t>(-1);
	static const zoxStr emptyString;

	zoxStr();
	zoxStr(const char* text);
	zoxStr(const char* text, size_t count);
	zoxStr(const zoxStr& other);
	zoxStr(const zoxStr& other, size_t start, size_t count = npos);
	// An empty string whose zeroed array has exactly capacity bytes.
	explicit zoxStr(size_t capacity);
	zoxStr(zoxStr&& other) noexcept;
	~zoxStr();

	zoxStr& operator=(const zoxStr& other);
	zoxStr& operator=(zoxStr&& other) noexcept;
	zoxStr& operator=(const char* text);
	zoxStr& operator=(bool value);

	// A fresh zeroed 32-byte array; does not free a previous one.
	void Init();
	// Zeroes the array and the length, keeping the capacity.
	void Clear();
	void CheckSize(int32_t size, bool keep);
	void Resize(int32_t size, bool keep);
	void CopyNew(const char* text, int32_t count);

	// Inline accessors.
	const char* c_str() const { return m_pBuffer ? m_pBuffer : ""; }
	char* Data() { return m_pBuffer; }
	int32_t Length() const { return m_iLength; }
	int32_t Capacity() const { return m_iCapacity; }
	bool IsEmpty() const { return m_iLength == 0; }
	bool operator==(const zoxStr& other) const;
	bool operator==(const char* text) const;
	bool operator!=(const zoxStr& other) const { return !(*this == other); }
	bool operator!=(const char* text) const { return !(*this == text); }

	// Appending and combining.
	// Inline, so that appending a literal costs a copy of known length.
	zoxStr& Concat(const char* text) {
		if (text) {
			AppendBytes(text, static_cast<int32_t>(std::strlen(text)));
		}
		return *this;
	}
	zoxStr& Concat(const char* text, int32_t count);
	zoxStr& Concat(char c) {
		AppendBytes(&c, 1);
		return *this;
	}
	zoxStr& operator+=(const zoxStr& other);
	// Inline as Concat: a literal's length is known where it is appended.
	zoxStr& operator+=(const char* text) { return Concat(text); }
	zoxStr& operator+=(char c) { return Concat(c); }
	zoxStr& operator+=(bool value);
	zoxStr operator+(const zoxStr& other) const;
	zoxStr operator+(const char* text) const;
	zoxStr operator+(bool value) const;
	zoxStr operator+(int value) const;
	zoxStr operator+(float value) const;
	void Copy(const char* source, int32_t count);
	void Copy(const char* source);
	void Insert(const char* text, int32_t position);

	// Reading and comparing.
	char& operator[](int32_t index);
	const char& operator[](int32_t index) const;
	bool operator<(const zoxStr& other) const;
	static int StrCmp(const char* a, const char* b);
	static int StrCaseCmp(const char* a, const char* b);
	int StrCaseCmp(const zoxStr& other) const;
	int StrCaseCmp(const char* text) const;
	int StrNCaseCmp(const zoxStr& other, size_t count) const;
	int StrNCaseCmp(const char* text, size_t count) const;
	// True when the texts differ byte for byte.
	static bool CompareCase(const char* a, const char* b);
	static bool CompareCase(const zoxStr& a, const zoxStr& b);
	// True when the texts differ after lower-casing every byte.
	static bool Compare(const char* a, const char* b);
	static bool Compare(const zoxStr& a, const zoxStr& b);
	bool StartsWith(const zoxStr& other) const;
	bool Contains(const char* text) const;
	bool Contains(const zoxStr& text) const;
	static bool Contains(const char* haystack, const char* needle);
	int32_t IndexOf(const char* text) const;
	int32_t IndexOf(const zoxStr& text) const;
	static int32_t IndexOf(const char* haystack, const char* needle);
	int32_t Find(const char* text, int32_t start = 0) const;
	int32_t Find(const zoxStr& text, int32_t start = 0) const;
	int32_t FindFirstOf(const char* set, int32_t start = 0) const;
	int32_t FindFirstNotOf(const char* set, int32_t start = 0) const;
	int32_t FindFirstOf(char c) const;
	int32_t FindLastOf(char c) const;
	int32_t FindLastOf(const char* set) const;
	int Atoi() const;
	float Atof() const;
	// A new array of length + 1 bytes; the caller frees it with delete[].
	char* Strdup() const;
	static char* Strdup(const zoxStr& text);

	// Editing in place.
	zoxStr& Truncate(int32_t count);
	zoxStr& Erase(size_t start, size_t count);
	zoxStr& ToUpper();
	zoxStr& ToLower();
	int32_t Replace(const char* set, char c);
	int32_t ReplaceNot(const char* set, char c);
	zoxStr& NormalizeSlashes();
	zoxStr& NormalizeSlashesEx();
	zoxStr& StripPath();
	zoxStr& StripExtension();
	zoxStr& StripFile();

	// Building new text.
	zoxStr Substr(int32_t start, int32_t count) const;
	zoxStr Left(int32_t count) const;
	zoxStr Right(int32_t count) const;
	zoxStr Mid(size_t start, size_t count = npos) const;
	zoxStr ReplaceSubstr(const zoxStr& find, const zoxStr& replacement) const;
	zoxStr ReplaceAll(const zoxDict& replacements) const;
	void Split(zoxArray<zoxStr>& out, char separator) const;
	static void Split(const char* text, zoxArray<zoxStr>& out, char separator);
	void Split(zoxArray<zoxStr>& out, const char* separators, bool keepEmpty) const;
	static zoxStr ToString(int value, int radix);
	static zoxStr ToString(unsigned value);
	static zoxStr ToString(bool value);
	static zoxStr ToString(float value);
	static zoxStr ToString(double value);

	// Formatting.
	static const char* Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
	static const char* FormatVA(const char* fmt, va_list args);
	static size_t VSNPrintf(char* dest, size_t size, const char* fmt, va_list args);
	static size_t SNPrintf(char* dest, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
	static void Strncpy(char* dest, const char* source, size_t size);
	// "%s/%s" of the base folder and name, backslashes turned into slashes.
	static zoxStr FormatPath(const char* name);
	// Writes the whole text to path under the base folder (overwriting).
	void WriteToFile(const char* path) const;

	// Key hashes of every engine hash table.
	// Inline below: the engine's maps hash every key they look up.
	uint32_t Hash() const { return Hash(c_str()); }
	static uint32_t Hash(const char* text);
	uint32_t HashNoCase() const;
	static uint32_t HashNoCase(const char* text);

	// UTF-8 helpers.
	static int32_t CharLength(const char* text);
	bool ValidUTF8() const;
	// How many of text's length bytes to keep when cutting it to at most
	// most: most, less the part of a UTF-8 character that would run past it.
	// Bytes that are no such character are cut where most falls.
	static int32_t CutUTF8(const char* text, int32_t length, int32_t most);
	// A name from outside made safe to show, in place: a terminal escape
	// sequence (ESC or CSI, its parameters and final byte; ESC and one byte;
	// a string sequence up to its BEL or ST) goes whole, a lone C1 control
	// goes, any other control character becomes a space. Answers the new
	// length; text (length + 1 bytes) is terminated there.
	static int32_t RemoveControls(char* text, int32_t length);
	// Windows-1252 text for the engine's fonts.
	static zoxStr UTF8CharToString(const char* text);
	// Text for a UTF-8 terminal or log: whole UTF-8 characters stay as they
	// are, and every other byte is read as the fonts' Windows-1252 (bytes the
	// code page leaves undefined become '?'). Printed text holds both kinds.
	static zoxStr TerminalText(const char* text);

private:
	// Appends in place while the terminator still fits; else GrowAndAppend.
	// A string without an array has no capacity, so the one comparison also
	// sends it to GrowAndAppend. The members are read once: the bytes written
	// could alias them as far as the compiler knows.
	void AppendBytes(const char* bytes, int32_t count) {
		char* const buffer = m_pBuffer;
		const int32_t length = m_iLength + count;
		if (count > 0 && length < m_iCapacity) {
			std::memmove(buffer + m_iLength, bytes, static_cast<size_t>(count));
			buffer[length] = '\0';
			m_iLength = length;
			return;
		}
		GrowAndAppend(bytes, count);
	}
	void GrowAndAppend(const char* bytes, int32_t count);

	char* m_pBuffer;
	int32_t m_iLength;
	int32_t m_iCapacity;
};

zoxStr operator+(const char* text, const zoxStr& str);

// Text as 32-bit code points, for decoding UTF-8.
class zoxUCS4Str {
public:
	zoxUCS4Str() = default;
	zoxUCS4Str(const zoxUCS4Str& other);
	zoxUCS4Str(zoxUCS4Str&& other) noexcept;
	~zoxUCS4Str();
	zoxUCS4Str& operator=(const zoxUCS4Str& other);
	zoxUCS4Str& operator=(zoxUCS4Str&& other) noexcept;

	// 1 to 6 for a lead byte, -1 for a continuation byte, 0xFE and 0xFF.
	static int32_t CharLengthUTF8(uint8_t lead);
	// 0, or -1 at a byte that cannot begin a character; count holds the characters walked.
	static int32_t LengthUTF8(const char* text, int32_t& count);
	// Encoding 0 is UTF-8; any other takes one code point per byte.
	static zoxUCS4Str FromCString(const char* text, int32_t encoding);

	uint32_t operator[](size_t index) const;
	size_t Size() const { return m_size; }
	const uint32_t* Data() const { return m_pBuffer; }

private:
	uint32_t* m_pBuffer = nullptr;
	size_t m_size = 0;
};

namespace zoxStrHashDetail {

// A byte of text as the hash takes it: signed, widened to 32 bits.
inline uint32_t Byte(const char* p) {
	return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
}

constexpr uint32_t Power(int exponent) {
	uint32_t power = 1;
	for (int i = 0; i < exponent; ++i) {
		power *= 65599u;
	}
	return power;
}

}

inline uint32_t zoxStr::Hash(const char* text) {
	using zoxStrHashDetail::Byte;
	using zoxStrHashDetail::Power;
	if (!text) {
		return 0;
	}
	// h = h * 65599 + byte, eight bytes per step: h * 65599^8 plus each byte
	// times its own power. All of it is arithmetic modulo 2^32, so the value
	// is exactly the byte-at-a-time one, but the products no longer wait for
	// each other.
	constexpr uint32_t p1 = Power(1), p2 = Power(2), p3 = Power(3), p4 = Power(4);
	constexpr uint32_t p5 = Power(5), p6 = Power(6), p7 = Power(7), p8 = Power(8);
	size_t length = std::strlen(text);
	const char* p = text;
	uint32_t hash = 0;
	while (length >= 8) {
		hash = hash * p8 + Byte(p) * p7 + Byte(p + 1) * p6 + Byte(p + 2) * p5 + Byte(p + 3) * p4 + Byte(p + 4) * p3 +
			Byte(p + 5) * p2 + Byte(p + 6) * p1 + Byte(p + 7);
		p += 8;
		length -= 8;
	}
	if (length >= 4) {
		hash = hash * p4 + Byte(p) * p3 + Byte(p + 1) * p2 + Byte(p + 2) * p1 + Byte(p + 3);
		p += 4;
		length -= 4;
	}
	switch (length) {
	case 3:
		return hash * p3 + Byte(p) * p2 + Byte(p + 1) * p1 + Byte(p + 2);
	case 2:
		return hash * p2 + Byte(p) * p1 + Byte(p + 1);
	case 1:
		return hash * p1 + Byte(p);
	default:
		return hash;
	}
}
