/*
 * Holds a growable byte buffer with a read and write position, and packs and unpacks it with zlib.
 * Reads check what remains before they move the position, and a failed one calls Fail(); many
 * methods refuse to work while m_bError is set, so a caller can do several reads and check once.
 * Code that replaces the storage or sets the length calls Sync() afterwards, and Resize, Compress
 * and Decompress call Commit() before they rely on m_iLength. Compress leaves the position at the
 * end, for more writing, and Decompress at the start, for reading.
 */
#include "network/zoxPacket.h"

#include "framework/zoxAssert.h"
#include "framework/zoxStr.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Compress never needs more room than a datagram's whole payload.
constexpr int32_t COMPRESS_SCRATCH = 1200;

// zlib's compress() and uncompress() set up and free a stream on every call
// (a quarter of a megabyte for deflate); a packet is compressed for every
// datagram sent, so each thread keeps one stream of each kind and resets it.
// The settings are compress()'s own, so the bytes are the same.
struct zlibStreams_s {
	// At the default level and at the fastest.
	z_stream deflaters[2]{};
	z_stream inflater{};
	bool deflaterReady[2] = {};
	bool inflaterReady = false;

	// Runs when the thread ends. Only streams whose init succeeded are ended; the others hold no
	// zlib memory.
	~zlibStreams_s() {
		for (int i = 0; i < 2; ++i) {
			if (deflaterReady[i]) {
				deflateEnd(&deflaters[i]);
			}
		}
		if (inflaterReady) {
			inflateEnd(&inflater);
		}
	}
	// The first use sets the stream up and later ones reset it, which keeps its memory. A failed
	// init leaves the flag false, so the next call tries again. The two levels need separate
	// streams because a reset keeps the level.
	z_stream* Deflater(bool fast) {
		z_stream& deflater = deflaters[fast ? 1 : 0];
		if (deflaterReady[fast ? 1 : 0]) {
			return deflateReset(&deflater) == Z_OK ? &deflater : nullptr;
		}
		deflaterReady[fast ? 1 : 0] = deflateInit(&deflater, fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) == Z_OK;
		return deflaterReady[fast ? 1 : 0] ? &deflater : nullptr;
	}
	z_stream* Inflater() {
		if (inflaterReady) {
			return inflateReset(&inflater) == Z_OK ? &inflater : nullptr;
		}
		inflaterReady = inflateInit(&inflater) == Z_OK;
		return inflaterReady ? &inflater : nullptr;
	}
};

thread_local zlibStreams_s t_zlibStreams;

}

zoxPacket::zoxPacket(int32_t nBufferSize) {
	// Zero trips the assert; a negative size does not, but both leave a failed packet without
	// storage.
	zoxAssert(nBufferSize != 0);
	if (nBufferSize <= 0) {
		Fail();
		return;
	}
	m_pBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(nBufferSize)));
	if (!m_pBuffer) {
		Fail();
		return;
	}
	m_iCapacity = nBufferSize;
	Sync();
}

zoxPacket::zoxPacket(const zoxPacket& other) {
	Copy(other);
}

zoxPacket::zoxPacket(zoxPacket&& other) noexcept {
	Move(static_cast<zoxPacket&&>(other));
}

zoxPacket& zoxPacket::operator=(const zoxPacket& other) {
	Copy(other);
	return *this;
}

zoxPacket& zoxPacket::operator=(zoxPacket&& other) noexcept {
	Move(static_cast<zoxPacket&&>(other));
	return *this;
}

zoxPacket::~zoxPacket() {
	std::free(m_pBuffer);
}

void zoxPacket::Release() {
	std::free(m_pBuffer);
	m_pBuffer = nullptr;
	m_iCapacity = 0;
	m_iLength = 0;
	m_iPosition = 0;
	Sync();
}

// Makes this packet's capacity equal to the source's and copies the whole storage, not just the
// written length. A source without storage empties this packet and passes on its error flag.
void zoxPacket::Copy(const zoxPacket& other) {
	if (&other == this) {
		return;
	}
	if (!other.m_pBuffer) {
		Release();
		m_bError = other.m_bError;
		Sync();
		return;
	}
	if (m_iCapacity != other.m_iCapacity || !m_pBuffer) {
		uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_pBuffer, static_cast<size_t>(other.m_iCapacity)));
		if (!grown) {
			// A failed realloc leaves the old block allocated, so Release still has it to free.
			Release();
			Fail();
			return;
		}
		m_pBuffer = grown;
	}
	std::memcpy(m_pBuffer, other.m_pBuffer, static_cast<size_t>(other.m_iCapacity));
	m_iCapacity = other.m_iCapacity;
	m_iLength = other.Length();
	m_iPosition = other.m_iPosition;
	m_bError = other.m_bError;
	Sync();
}

// Takes over the storage and frees its own. The source ends empty with its error flag as it was,
// and its cleared pointer keeps the two destructors from freeing the same block.
void zoxPacket::Move(zoxPacket&& other) {
	if (&other == this) {
		return;
	}
	std::free(m_pBuffer);
	m_pBuffer = other.m_pBuffer;
	m_iCapacity = other.m_iCapacity;
	m_iLength = other.m_iLength;
	m_iPosition = other.m_iPosition;
	m_bError = other.m_bError;
	other.m_pBuffer = nullptr;
	other.m_iCapacity = 0;
	other.m_iLength = 0;
	other.m_iPosition = 0;
	other.Sync();
	Sync();
}

void zoxPacket::Resize(int32_t n) {
	if (n == m_iCapacity) {
		return;
	}
	if (n <= 0) {
		Release();
		Fail();
		return;
	}
	// Without storage this is a fresh start: the error flag is cleared if the allocation succeeds.
	if (!m_pBuffer) {
		m_pBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
		m_iLength = 0;
		m_iPosition = 0;
		m_bError = m_pBuffer == nullptr;
		m_iCapacity = m_pBuffer ? n : 0;
		Sync();
		return;
	}
	uint8_t* resized = static_cast<uint8_t*>(std::realloc(m_pBuffer, static_cast<size_t>(n)));
	if (!resized) {
		// The old storage is still ours; keep it rather than lose the bytes.
		Fail();
		return;
	}
	m_pBuffer = resized;
	m_iCapacity = n;
	// Must come before the clipping below, which works on m_iLength. Shrinking to 100 with length
	// 500 and position 60 gives length 100 and leaves the position at 60.
	Commit();
	m_iLength = m_iLength < n ? m_iLength : n;
	m_iPosition = m_iPosition < n ? m_iPosition : n;
	Sync();
}

// Keeps the storage for reuse. Without storage nothing changes, so the error flag of a failed
// allocation stands.
void zoxPacket::Clear() {
	if (!m_pBuffer) {
		return;
	}
	m_bError = false;
	m_iLength = 0;
	m_iPosition = 0;
	Sync();
}

uint8_t zoxPacket::PeekByte() {
	if (m_bError || Remaining() < 1) {
		Fail();
		return 0;
	}
	return m_pBuffer[m_iPosition];
}

// The floats are read into locals because C++ does not fix the order in which function arguments
// are evaluated; reads inside the constructor call could swap the components.
zoxVec3 zoxPacket::ReadVec3Short() {
	const float x = ReadFloat();
	const float y = ReadFloat();
	const float z = ReadFloat();
	return zoxVec3(x, y, z);
}

zoxQuat zoxPacket::ReadQuatShort() {
	const float x = ReadFloat();
	const float y = ReadFloat();
	const float z = ReadFloat();
	const float w = ReadFloat();
	return zoxQuat(x, y, z, w);
}

// The count is compared as 64 bits before it is narrowed, so a huge one cannot wrap into a small
// one. With a count of 10 and 4 bytes remaining, the read fails and the position returns to before
// the count.
zoxStr zoxPacket::ReadString() {
	const int32_t start = m_iPosition;
	const uint64_t count = Read7bitEncode();
	if (m_bError || count > static_cast<uint64_t>(Remaining())) {
		Fail();
		m_iPosition = start;
		return zoxStr();
	}
	const char* at = reinterpret_cast<const char*>(m_pBuffer + m_iPosition);
	m_iPosition += static_cast<int32_t>(count);
	return zoxStr(at, static_cast<size_t>(count));
}

// The destination is cleared first, so it loses its old contents even when the read fails; a
// failure marks both packets. Its storage never grows: n must fit its capacity.
bool zoxPacket::ReadToNew(zoxPacket& dest, int32_t n) {
	dest.Clear();
	if (m_bError || n < 0 || dest.m_iCapacity < n || Remaining() < n) {
		Fail();
		dest.Fail();
		return false;
	}
	if (n > 0) {
		std::memcpy(dest.m_pBuffer, m_pBuffer + m_iPosition, static_cast<size_t>(n));
	}
	dest.m_iLength = n;
	dest.m_iPosition = 0;
	dest.Sync();
	m_iPosition += n;
	return true;
}

void zoxPacket::NullRead(int32_t n) {
	if (n <= 0) {
		return;
	}
	if (m_bError || Remaining() < n) {
		Fail();
		return;
	}
	m_iPosition += n;
}

bool zoxPacket::WriteString(const zoxStr& text, int32_t max) {
	// A cut text keeps whole characters: a broken one shows as garbage.
	const int32_t count =
		max > 0 && max < text.Length() ? zoxStr::CutUTF8(text.c_str(), text.Length(), max) : text.Length();
	// Prefix and text are checked together before either is written, so a text that does not fit
	// leaves no lone count behind. A max of 0 or less sets no limit.
	const int32_t size = Sizeof7bitEncode(static_cast<uint64_t>(count)) + count;
	if (m_bError || m_iCapacity - m_iPosition < size) {
		Fail();
		return false;
	}
	Write7bitEncode(static_cast<uint64_t>(count));
	if (count > 0) {
		std::memcpy(m_pBuffer + m_iPosition, text.c_str(), static_cast<size_t>(count));
	}
	Advance(count);
	return true;
}

// Cleared before the check, so refused input leaves the packet empty, not holding old bytes. A
// refusal answers false without setting the error flag.
bool zoxPacket::CopyFrom(const uint8_t* bytes, int32_t n) {
	Clear();
	if (n < 0 || n > m_iCapacity || (n > 0 && !bytes)) {
		return false;
	}
	if (n > 0) {
		std::memcpy(m_pBuffer, bytes, static_cast<size_t>(n));
	}
	m_iLength = n;
	m_iPosition = 0;
	Sync();
	return true;
}

bool zoxPacket::AppendBytes(const zoxPacket& other, bool setError) {
	const int32_t count = other.Length();
	// Subtracting from the capacity avoids a sum of two lengths that could overflow.
	if (m_bError || Length() > m_iCapacity - count) {
		if (setError) {
			Fail();
		}
		return false;
	}
	if (count > 0) {
		// memmove, unlike memcpy, stays correct if the packet is appended to itself and the ranges
		// overlap.
		std::memmove(m_pBuffer + m_iPosition, other.m_pBuffer, static_cast<size_t>(count));
	}
	Advance(count);
	return true;
}

bool zoxPacket::Append(const zoxPacket& other) {
	return AppendBytes(other, true);
}

bool zoxPacket::TryAppend(const zoxPacket& other) {
	return AppendBytes(other, false);
}

// The destination must have room for Length() bytes; nothing here can check it.
void zoxPacket::CopyTo(uint8_t* dest) const {
	if (Length() > 0) {
		std::memcpy(dest, m_pBuffer, static_cast<size_t>(Length()));
	}
}

// Measures the room for writing, up to the capacity, not the bytes left to read.
bool zoxPacket::CheckRemaining(int32_t n) const {
	return !m_bError && n >= 0 && m_iCapacity - m_iPosition >= n;
}

void zoxPacket::DumpToString(zoxStr& text) const {
	// Two digits, a separator and the terminator. The bytes 1 and 171 give "01 AB" and a line
	// break; an empty packet adds nothing.
	char hex[4];
	const int32_t length = Length();
	for (int32_t i = 0; i < length; ++i) {
		std::snprintf(hex, sizeof(hex), i + 1 < length ? "%02X " : "%02X\n", m_pBuffer[i]);
		text.Concat(hex);
	}
}

bool zoxPacket::Compress(uint8_t type, bool fast) {
	// Worth it only when the type byte and the stream are shorter than the
	// bytes now: the stream gets at most length - 2 bytes, and zlib says
	// when that is not enough.
	Commit();
	if (m_iLength < 3) {
		return false;
	}
	uint8_t scratch[COMPRESS_SCRATCH];
	// A 100-byte packet gives the stream 98 bytes of room; one of 60 bytes makes a 61-byte packet
	// with the type in front.
	int32_t room = m_iLength - 2;
	room = room < COMPRESS_SCRATCH ? room : COMPRESS_SCRATCH;
	z_stream* stream = t_zlibStreams.Deflater(fast);
	if (!stream) {
		return false;
	}
	// The output goes to scratch while the packet is the input, so giving up at deflate leaves its
	// bytes as they were.
	stream->next_in = m_pBuffer;
	stream->avail_in = static_cast<uInt>(m_iLength);
	stream->next_out = scratch;
	stream->avail_out = static_cast<uInt>(room);
	if (deflate(stream, Z_FINISH) != Z_STREAM_END) {
		return false;
	}
	const size_t size = stream->total_out;
	m_pBuffer[0] = type;
	std::memcpy(m_pBuffer + 1, scratch, size);
	m_iLength = static_cast<int32_t>(size) + 1;
	m_iPosition = m_iLength;
	Sync();
	return true;
}

// The stream must start at the first byte, so the type byte that Compress puts in front has to be
// removed beforehand. A refused stream leaves the packet's bytes untouched.
bool zoxPacket::Decompress() {
	Commit();
	if (m_iLength <= 0) {
		return false;
	}
	// One byte more than the largest answer: a stream that fills it is too long.
	uint8_t scratch[MAX_INFLATED + 1];
	z_stream* stream = t_zlibStreams.Inflater();
	if (!stream) {
		return false;
	}
	stream->next_in = m_pBuffer;
	stream->avail_in = static_cast<uInt>(m_iLength);
	stream->next_out = scratch;
	stream->avail_out = sizeof(scratch);
	// One whole stream; one that does not end within the room is refused.
	if (inflate(stream, Z_FINISH) != Z_STREAM_END) {
		return false;
	}
	const int32_t inflated = static_cast<int32_t>(stream->total_out);
	// The storage is not grown for the result, so a packet with a small capacity refuses data that
	// a larger one would take.
	if (inflated > MAX_INFLATED || inflated > m_iCapacity) {
		return false;
	}
	std::memcpy(m_pBuffer, scratch, static_cast<size_t>(inflated));
	m_iLength = inflated;
	m_iPosition = 0;
	Sync();
	return true;
}
