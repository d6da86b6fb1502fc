#pragma once
/*
  zoxBufferStream: a cursor over bytes, read or written one byte at a time
  through the virtual Read8 and Write8. Every multi-byte value of the engine's
  and the game's data files is composed from them, LOW BYTE FIRST (the
  zoxStreamValue helpers below): 16-bit b0 | b1 << 8, 32-bit b0 | ... | b3 <<
  24, floats as their IEEE-754 bit pattern, text as its bytes and one zero byte.

  Three kinds:
  - zoxBufferStreamDirect over a block of memory the caller owns (the fast
    path: loaders read a whole file and walk it with a stream on the stack).
    A write past the end lands on the last byte; a read past the end is
    asserted and yields 0, never a byte outside the block.
  - zoxBufferStreamFileRead over a file opened for reading: every byte is a
    seek and a one-byte read. Its size is taken at OpenFile.
  - zoxBufferStreamFileWrite over a file opened for writing: bytes go to the
    file's position; the stream's offset and size stay 0, so AtEOF is always
    true for it.
  One cursor (m_dwReadOffset) serves reading and writing. Readers check AtEOF
  or CanRead before reading.

  A stream belongs to one thread at a time. The file streams hold their file
  through a shared handle whose counts are atomic, so the handle may be shared
  with another owner.
*/
#include "framework/zoxNonCopyable.h"
#include "framework/zoxSharedPtr.h"

#include <cstdint>

class zoxFileHandle;
class zoxStr;

class zoxBufferStream : private zoxNonCopyable {
public:
	virtual ~zoxBufferStream() = default;

	virtual uint8_t Read8() = 0;
	virtual void Write8(uint8_t value) = 0;
	virtual uint64_t ReadOffset() const { return m_dwReadOffset; }
	virtual uint64_t Size() const { return m_dwSize; }
	// Not checked: an offset past the end makes AtEOF true.
	virtual void SetReadOffset(uint64_t offset) { m_dwReadOffset = offset; }
	// The memory behind the stream; null for file streams.
	virtual uint8_t* Buffer() const { return nullptr; }
	virtual uint8_t* BufferAt() const { return nullptr; }
	// Writes the whole stream to a file; only memory streams can.
	virtual bool WriteToFile(const char* path) { return false; }
	virtual bool AtEOF() const { return m_dwReadOffset >= m_dwSize; }
	// At least count bytes are left after the offset.
	virtual bool CanRead(uint64_t count) const {
		const uint64_t left = m_dwReadOffset < m_dwSize ? m_dwSize - m_dwReadOffset : 0;
		return left >= count;
	}

protected:
	zoxBufferStream() : m_dwReadOffset(0), m_dwSize(0) {}

	uint64_t m_dwReadOffset;
	uint64_t m_dwSize;
};

// A stream over the caller's bytes; it never allocates or frees them.
class zoxBufferStreamDirect : public zoxBufferStream {
public:
	zoxBufferStreamDirect(uint8_t* buffer, uint64_t size);
	~zoxBufferStreamDirect() override = default;

	// Asserts a read at or past the end and then yields 0 (the offset still
	// advances, so the caller's count of bytes stays in step).
	uint8_t Read8() override;
	// Asserts a write at or past the end and then stores at the last byte;
	// a stream of size 0 stores nothing. The offset advances either way.
	void Write8(uint8_t value) override;
	uint8_t* Buffer() const override { return m_pBuffer; }
	uint8_t* BufferAt() const override { return m_pBuffer ? m_pBuffer + m_dwReadOffset : nullptr; }
	// Creates or truncates the file and writes every byte in one write.
	bool WriteToFile(const char* path) override;

private:
	uint8_t* m_pBuffer;
};

// A stream that reads a file byte by byte; empty until OpenFile.
class zoxBufferStreamFileRead : public zoxBufferStream {
public:
	zoxBufferStreamFileRead() = default;
	~zoxBufferStreamFileRead() override = default;

	// Opens path for reading, replacing the held file whether or not the open
	// succeeds; on success the size is the file's. The offset is not reset.
	bool OpenFile(const char* path);

	// A byte the file could not give (it shrank since the open) reads as 0.
	uint8_t Read8() override;
	// Asserted; writes nothing.
	void Write8(uint8_t value) override;

protected:
	zoxSharedPtr<zoxFileHandle> m_pHandle;
};

// A stream that writes a file byte by byte; empty until OpenFile.
class zoxBufferStreamFileWrite : public zoxBufferStream {
public:
	zoxBufferStreamFileWrite() = default;
	// Finishes the file: what was written replaces the file on disk.
	~zoxBufferStreamFileWrite() override { CloseFile(); }

	// Starts a file that replaces path whole once finished (the old file
	// stays until then, and stays when a write failed), finishing the held
	// file first whether or not the open succeeds.
	bool OpenFile(const char* path);
	// Puts the written file in place; false (with a warning) when a write
	// failed and the old file was kept, or when no file is open.
	bool CloseFile();
	// A file is held (opened and not yet finished).
	bool IsOpen() const { return m_pHandle.IsValid(); }

	// Asserted; answers 0.
	uint8_t Read8() override;
	// Writes at the file's position; the stream's offset and size stay 0.
	void Write8(uint8_t value) override;

protected:
	zoxSharedPtr<zoxFileHandle> m_pHandle;
};

// The shared value encoding, composed from Read8 and Write8, low byte first.
// Callers check CanRead first; past the end each byte reads as the stream's
// Read8 gives it.
namespace zoxStreamValue {

uint16_t Read16(zoxBufferStream& stream);
uint32_t Read32(zoxBufferStream& stream);
int32_t ReadInt32(zoxBufferStream& stream);
float ReadFloat(zoxBufferStream& stream);
// Replaces out with the bytes up to a zero byte. False when the stream ended
// first (out then holds the bytes that were there).
bool ReadText(zoxBufferStream& stream, zoxStr& out);

void Write16(zoxBufferStream& stream, uint16_t value);
void Write32(zoxBufferStream& stream, uint32_t value);
void WriteInt32(zoxBufferStream& stream, int32_t value);
void WriteFloat(zoxBufferStream& stream, float value);
// The text's bytes and one zero byte.
void WriteText(zoxBufferStream& stream, const char* text);

}
