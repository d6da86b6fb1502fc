#include "framework/zoxBufferStream.h"

#include "framework/zoxAssert.h"
#include "framework/zoxStr.h"
#include "framework/zoxFileHandle.h"
#include "framework/zoxFoundationImports.h"

#include <cstring>

// The cursor is unsigned, so the ">= 0" half of the engine's usual condition
// text is always true; the text is reported as written, without asking the
// compiler to evaluate a comparison it would warn about.
#define ZOX_CHECK_IN_RANGE(offset, size) \
	do { \
		if (!((offset) < (size))) { \
			::zoxAssertion::Assert("m_dwReadOffset >= 0 && m_dwReadOffset < m_dwSize", __FILE__, __LINE__); \
		} \
	} while (0)

// ---------------------------------------------------------------------------
// zoxBufferStreamDirect

zoxBufferStreamDirect::zoxBufferStreamDirect(uint8_t* buffer, uint64_t size) : m_pBuffer(buffer) {
	m_dwSize = size;
	m_dwReadOffset = 0;
}

uint8_t zoxBufferStreamDirect::Read8() {
	ZOX_CHECK_IN_RANGE(m_dwReadOffset, m_dwSize);
	const uint64_t offset = m_dwReadOffset++;
	if (offset >= m_dwSize || m_pBuffer == nullptr) {
		return 0;
	}
	return m_pBuffer[offset];
}

void zoxBufferStreamDirect::Write8(uint8_t value) {
	ZOX_CHECK_IN_RANGE(m_dwReadOffset, m_dwSize);
	const uint64_t offset = m_dwReadOffset++;
	if (m_dwSize == 0 || m_pBuffer == nullptr) {
		return;
	}
	// Clamped to the last byte so that a continued assertion keeps the caller's
	// memory intact.
	m_pBuffer[offset < m_dwSize ? offset : m_dwSize - 1] = value;
}

bool zoxBufferStreamDirect::WriteToFile(const char* path) {
	const auto openReplace = zoxFoundation::Imports().openReplace;
	zoxFileHandle* file = openReplace ? openReplace(path) : nullptr;
	if (file == nullptr) {
		return false;
	}
	zoxAssert(m_dwSize != 0);
	zoxAssert(m_pBuffer);
	// Nothing to write leaves the old file alone; a failed write warns in Finish.
	bool written = false;
	if (m_pBuffer != nullptr) {
		written = file->Write(m_pBuffer, static_cast<int64_t>(m_dwSize));
		written = file->Finish() && written;
	}
	delete file;
	return written;
}

// ---------------------------------------------------------------------------
// zoxBufferStreamFileRead

bool zoxBufferStreamFileRead::OpenFile(const char* path) {
	const auto openRead = zoxFoundation::Imports().openRead;
	zoxFileHandle* file = openRead ? openRead(path) : nullptr;
	// The file held before closes when its last reference goes.
	m_pHandle = zoxSharedPtr<zoxFileHandle>(file);
	if (!m_pHandle.IsValid()) {
		return false;
	}
	// A size the platform cannot tell is taken as nothing to read, rather than
	// as the unsigned pattern of -1 that would let reads run on forever.
	const int64_t size = m_pHandle->Size();
	m_dwSize = size > 0 ? static_cast<uint64_t>(size) : 0;
	return true;
}

uint8_t zoxBufferStreamFileRead::Read8() {
	ZOX_CHECK_IN_RANGE(m_dwReadOffset, m_dwSize);
	zoxAssert(m_pHandle.IsValid());
	const uint64_t offset = m_dwReadOffset++;
	if (offset >= m_dwSize || !m_pHandle.IsValid()) {
		return 0;
	}
	uint8_t value = 0;
	if (!m_pHandle->Seek(static_cast<int64_t>(offset)) || !m_pHandle->Read(&value, 1)) {
		return 0;
	}
	return value;
}

void zoxBufferStreamFileRead::Write8(uint8_t value) {
	zoxAssert(0 && "zoxBufferStreamFileRead does not support writing");
}

// ---------------------------------------------------------------------------
// zoxBufferStreamFileWrite

bool zoxBufferStreamFileWrite::OpenFile(const char* path) {
	CloseFile();
	const auto openReplace = zoxFoundation::Imports().openReplace;
	zoxFileHandle* file = openReplace ? openReplace(path) : nullptr;
	m_pHandle = zoxSharedPtr<zoxFileHandle>(file);
	return m_pHandle.IsValid();
}

bool zoxBufferStreamFileWrite::CloseFile() {
	if (!m_pHandle.IsValid()) {
		return false;
	}
	const bool written = m_pHandle->Finish();
	m_pHandle = zoxSharedPtr<zoxFileHandle>();
	return written;
}

uint8_t zoxBufferStreamFileWrite::Read8() {
	zoxAssert(0 && "zoxBufferStreamFileWrite does not support reading");
	return 0;
}

void zoxBufferStreamFileWrite::Write8(uint8_t value) {
	zoxAssert(m_pHandle.IsValid());
	if (m_pHandle.IsValid()) {
		m_pHandle->Write(&value, 1);
	}
}

// ---------------------------------------------------------------------------
// Values, low byte first

namespace zoxStreamValue {

uint16_t Read16(zoxBufferStream& stream) {
	const uint16_t b0 = stream.Read8();
	const uint16_t b1 = stream.Read8();
	return static_cast<uint16_t>(b0 | (b1 << 8));
}

uint32_t Read32(zoxBufferStream& stream) {
	uint32_t value = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		value |= static_cast<uint32_t>(stream.Read8()) << shift;
	}
	return value;
}

int32_t ReadInt32(zoxBufferStream& stream) {
	return static_cast<int32_t>(Read32(stream));
}

float ReadFloat(zoxBufferStream& stream) {
	const uint32_t bits = Read32(stream);
	float value;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

bool ReadText(zoxBufferStream& stream, zoxStr& out) {
	out = "";
	while (!stream.AtEOF()) {
		const uint8_t c = stream.Read8();
		if (c == 0) {
			return true;
		}
		out.Concat(static_cast<char>(c));
	}
	return false;
}

void Write16(zoxBufferStream& stream, uint16_t value) {
	stream.Write8(static_cast<uint8_t>(value));
	stream.Write8(static_cast<uint8_t>(value >> 8));
}

void Write32(zoxBufferStream& stream, uint32_t value) {
	for (int shift = 0; shift < 32; shift += 8) {
		stream.Write8(static_cast<uint8_t>(value >> shift));
	}
}

void WriteInt32(zoxBufferStream& stream, int32_t value) {
	Write32(stream, static_cast<uint32_t>(value));
}

void WriteFloat(zoxBufferStream& stream, float value) {
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	Write32(stream, bits);
}

void WriteText(zoxBufferStream& stream, const char* text) {
	if (text != nullptr) {
		for (const char* c = text; *c != '\0'; ++c) {
			stream.Write8(static_cast<uint8_t>(*c));
		}
	}
	stream.Write8(0);
}

}
