#include "framework/zoxHashData.h"

#include "framework/zoxAssert.h"
#include "framework/zoxCRC.h"

// The SHA1_* block interface is all this file needs of OpenSSL.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>

namespace {

CRC32Hash s_crc32;
Adler32Hash s_adler32;
MD5Hash s_md5;
SHA1Hash s_sha1;

constexpr uint32_t kNumTypes = 4;

inline uint32_t RotateLeft(uint32_t x, int n) {
	return (x << n) | (x >> (32 - n));
}

inline uint32_t ByteSwap(uint32_t x) {
	return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

inline uint32_t LoadLE(const uint8_t* p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
		| (static_cast<uint32_t>(p[3]) << 24);
}

// Runs the compression over count consecutive 64-byte blocks.
using transform_t = void (*)(uint32_t* digest, const uint8_t* blocks, uint32_t count);

// MD5 compression of one 64-byte block, unrolled: the round functions and
// shift amounts are constants per step.
#define ZOX_MD5_STEP(f, a, b, c, d, x, k, s) \
	a += f(b, c, d) + (x) + (k); \
	a = RotateLeft(a, s) + b

#define ZOX_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZOX_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define ZOX_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define ZOX_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void MD5Transform(uint32_t* digest, const uint8_t* block) {
	uint32_t m[16];
	for (int i = 0; i < 16; i++) {
		m[i] = LoadLE(block + i * 4);
	}
	uint32_t a = digest[0], b = digest[1], c = digest[2], d = digest[3];

	ZOX_MD5_STEP(ZOX_MD5_F, a, b, c, d, m[0], 0xd76aa478u, 7);
	ZOX_MD5_STEP(ZOX_MD5_F, d, a, b, c, m[1], 0xe8c7b756u, 12);
	ZOX_MD5_STEP(ZOX_MD5_F, c, d, a, b, m[2], 0x242070dbu, 17);
	ZOX_MD5_STEP(ZOX_MD5_F, b, c, d, a, m[3], 0xc1bdceeeu, 22);
	ZOX_MD5_STEP(ZOX_MD5_F, a, b, c, d, m[4], 0xf57c0fafu, 7);
	ZOX_MD5_STEP(ZOX_MD5_F, d, a, b, c, m[5], 0x4787c62au, 12);
	ZOX_MD5_STEP(ZOX_MD5_F, c, d, a, b, m[6], 0xa8304613u, 17);
	ZOX_MD5_STEP(ZOX_MD5_F, b, c, d, a, m[7], 0xfd469501u, 22);
	ZOX_MD5_STEP(ZOX_MD5_F, a, b, c, d, m[8], 0x698098d8u, 7);
	ZOX_MD5_STEP(ZOX_MD5_F, d, a, b, c, m[9], 0x8b44f7afu, 12);
	ZOX_MD5_STEP(ZOX_MD5_F, c, d, a, b, m[10], 0xffff5bb1u, 17);
	ZOX_MD5_STEP(ZOX_MD5_F, b, c, d, a, m[11], 0x895cd7beu, 22);
	ZOX_MD5_STEP(ZOX_MD5_F, a, b, c, d, m[12], 0x6b901122u, 7);
	ZOX_MD5_STEP(ZOX_MD5_F, d, a, b, c, m[13], 0xfd987193u, 12);
	ZOX_MD5_STEP(ZOX_MD5_F, c, d, a, b, m[14], 0xa679438eu, 17);
	ZOX_MD5_STEP(ZOX_MD5_F, b, c, d, a, m[15], 0x49b40821u, 22);

	ZOX_MD5_STEP(ZOX_MD5_G, a, b, c, d, m[1], 0xf61e2562u, 5);
	ZOX_MD5_STEP(ZOX_MD5_G, d, a, b, c, m[6], 0xc040b340u, 9);
	ZOX_MD5_STEP(ZOX_MD5_G, c, d, a, b, m[11], 0x265e5a51u, 14);
	ZOX_MD5_STEP(ZOX_MD5_G, b, c, d, a, m[0], 0xe9b6c7aau, 20);
	ZOX_MD5_STEP(ZOX_MD5_G, a, b, c, d, m[5], 0xd62f105du, 5);
	ZOX_MD5_STEP(ZOX_MD5_G, d, a, b, c, m[10], 0x02441453u, 9);
	ZOX_MD5_STEP(ZOX_MD5_G, c, d, a, b, m[15], 0xd8a1e681u, 14);
	ZOX_MD5_STEP(ZOX_MD5_G, b, c, d, a, m[4], 0xe7d3fbc8u, 20);
	ZOX_MD5_STEP(ZOX_MD5_G, a, b, c, d, m[9], 0x21e1cde6u, 5);
	ZOX_MD5_STEP(ZOX_MD5_G, d, a, b, c, m[14], 0xc33707d6u, 9);
	ZOX_MD5_STEP(ZOX_MD5_G, c, d, a, b, m[3], 0xf4d50d87u, 14);
	ZOX_MD5_STEP(ZOX_MD5_G, b, c, d, a, m[8], 0x455a14edu, 20);
	ZOX_MD5_STEP(ZOX_MD5_G, a, b, c, d, m[13], 0xa9e3e905u, 5);
	ZOX_MD5_STEP(ZOX_MD5_G, d, a, b, c, m[2], 0xfcefa3f8u, 9);
	ZOX_MD5_STEP(ZOX_MD5_G, c, d, a, b, m[7], 0x676f02d9u, 14);
	ZOX_MD5_STEP(ZOX_MD5_G, b, c, d, a, m[12], 0x8d2a4c8au, 20);

	ZOX_MD5_STEP(ZOX_MD5_H, a, b, c, d, m[5], 0xfffa3942u, 4);
	ZOX_MD5_STEP(ZOX_MD5_H, d, a, b, c, m[8], 0x8771f681u, 11);
	ZOX_MD5_STEP(ZOX_MD5_H, c, d, a, b, m[11], 0x6d9d6122u, 16);
	ZOX_MD5_STEP(ZOX_MD5_H, b, c, d, a, m[14], 0xfde5380cu, 23);
	ZOX_MD5_STEP(ZOX_MD5_H, a, b, c, d, m[1], 0xa4beea44u, 4);
	ZOX_MD5_STEP(ZOX_MD5_H, d, a, b, c, m[4], 0x4bdecfa9u, 11);
	ZOX_MD5_STEP(ZOX_MD5_H, c, d, a, b, m[7], 0xf6bb4b60u, 16);
	ZOX_MD5_STEP(ZOX_MD5_H, b, c, d, a, m[10], 0xbebfbc70u, 23);
	ZOX_MD5_STEP(ZOX_MD5_H, a, b, c, d, m[13], 0x289b7ec6u, 4);
	ZOX_MD5_STEP(ZOX_MD5_H, d, a, b, c, m[0], 0xeaa127fau, 11);
	ZOX_MD5_STEP(ZOX_MD5_H, c, d, a, b, m[3], 0xd4ef3085u, 16);
	ZOX_MD5_STEP(ZOX_MD5_H, b, c, d, a, m[6], 0x04881d05u, 23);
	ZOX_MD5_STEP(ZOX_MD5_H, a, b, c, d, m[9], 0xd9d4d039u, 4);
	ZOX_MD5_STEP(ZOX_MD5_H, d, a, b, c, m[12], 0xe6db99e5u, 11);
	ZOX_MD5_STEP(ZOX_MD5_H, c, d, a, b, m[15], 0x1fa27cf8u, 16);
	ZOX_MD5_STEP(ZOX_MD5_H, b, c, d, a, m[2], 0xc4ac5665u, 23);

	ZOX_MD5_STEP(ZOX_MD5_I, a, b, c, d, m[0], 0xf4292244u, 6);
	ZOX_MD5_STEP(ZOX_MD5_I, d, a, b, c, m[7], 0x432aff97u, 10);
	ZOX_MD5_STEP(ZOX_MD5_I, c, d, a, b, m[14], 0xab9423a7u, 15);
	ZOX_MD5_STEP(ZOX_MD5_I, b, c, d, a, m[5], 0xfc93a039u, 21);
	ZOX_MD5_STEP(ZOX_MD5_I, a, b, c, d, m[12], 0x655b59c3u, 6);
	ZOX_MD5_STEP(ZOX_MD5_I, d, a, b, c, m[3], 0x8f0ccc92u, 10);
	ZOX_MD5_STEP(ZOX_MD5_I, c, d, a, b, m[10], 0xffeff47du, 15);
	ZOX_MD5_STEP(ZOX_MD5_I, b, c, d, a, m[1], 0x85845dd1u, 21);
	ZOX_MD5_STEP(ZOX_MD5_I, a, b, c, d, m[8], 0x6fa87e4fu, 6);
	ZOX_MD5_STEP(ZOX_MD5_I, d, a, b, c, m[15], 0xfe2ce6e0u, 10);
	ZOX_MD5_STEP(ZOX_MD5_I, c, d, a, b, m[6], 0xa3014314u, 15);
	ZOX_MD5_STEP(ZOX_MD5_I, b, c, d, a, m[13], 0x4e0811a1u, 21);
	ZOX_MD5_STEP(ZOX_MD5_I, a, b, c, d, m[4], 0xf7537e82u, 6);
	ZOX_MD5_STEP(ZOX_MD5_I, d, a, b, c, m[11], 0xbd3af235u, 10);
	ZOX_MD5_STEP(ZOX_MD5_I, c, d, a, b, m[2], 0x2ad7d2bbu, 15);
	ZOX_MD5_STEP(ZOX_MD5_I, b, c, d, a, m[9], 0xeb86d391u, 21);

	digest[0] += a;
	digest[1] += b;
	digest[2] += c;
	digest[3] += d;
}

#undef ZOX_MD5_STEP
#undef ZOX_MD5_F
#undef ZOX_MD5_G
#undef ZOX_MD5_H
#undef ZOX_MD5_I

// SHA-1 over whole 64-byte blocks: OpenSSL's block function (SHA
// instructions or vector code where the processor has them) continues the
// chaining words. A context that holds no partial block hands every whole
// block straight to it; its length fields are not used here, the padding
// and length are this file's.
void SHA1Transform(uint32_t* digest, const uint8_t* blocks, uint32_t count) {
	SHA_CTX context;
	SHA1_Init(&context);
	context.h0 = digest[0];
	context.h1 = digest[1];
	context.h2 = digest[2];
	context.h3 = digest[3];
	context.h4 = digest[4];
	SHA1_Update(&context, blocks, static_cast<size_t>(count) * 64);
	digest[0] = context.h0;
	digest[1] = context.h1;
	digest[2] = context.h2;
	digest[3] = context.h3;
	digest[4] = context.h4;
}

void MD5Blocks(uint32_t* digest, const uint8_t* blocks, uint32_t count) {
	for (uint32_t i = 0; i < count; i++) {
		MD5Transform(digest, blocks + i * 64);
	}
}

// Block buffering shared by MD5 and SHA-1. The bit count is 32 bits wide, so
// only bytes whose bits still fit are taken; the first byte beyond that sets
// the overflow flag and nothing more is taken, ever. Stopping before the
// count wraps keeps the length written by WrapUp true to the data hashed.
void FeedBlocks(zoxHashData& hash, const uint8_t* data, uint32_t length, transform_t transform) {
	if (hash.m_bOverflow || length == 0) {
		return;
	}
	const uint32_t room = (0xFFFFFFFFu - hash.m_dwBitCount) >> 3;
	if (length > room) {
		length = room;
		hash.m_bOverflow = true;
	}
	hash.m_dwBitCount += length << 3;

	uint32_t pos = hash.m_dwBlockPos;
	if (pos > 0) {
		const uint32_t take = (64 - pos < length) ? 64 - pos : length;
		std::memcpy(hash.m_byBlock + pos, data, take);
		pos += take;
		data += take;
		length -= take;
		if (pos == 64) {
			transform(hash.m_dwDigest, hash.m_byBlock, 1);
			pos = 0;
		}
	}
	if (length >= 64) {
		const uint32_t blocks = length / 64;
		transform(hash.m_dwDigest, data, blocks);
		data += blocks * 64;
		length -= blocks * 64;
	}
	if (length > 0) {
		std::memcpy(hash.m_byBlock, data, length);
		pos = length;
	}
	hash.m_dwBlockPos = pos;
}

// Appends 0x80 and zeroes up to the length field at byte 56, spending an
// extra block when fewer than 8 bytes are left for it.
void PadToLength(zoxHashData& hash, transform_t transform) {
	uint32_t pos = hash.m_dwBlockPos;
	hash.m_byBlock[pos++] = 0x80;
	if (pos > 56) {
		std::memset(hash.m_byBlock + pos, 0, 64 - pos);
		transform(hash.m_dwDigest, hash.m_byBlock, 1);
		pos = 0;
	}
	std::memset(hash.m_byBlock + pos, 0, 56 - pos);
	hash.m_dwBlockPos = 56;
}

}

HashAlgorithm* const HashAlgorithms[kNumTypes] = {&s_crc32, &s_adler32, &s_md5, &s_sha1};

// CRC-32 ----------------------------------------------------------------------

void CRC32Hash::Initialize(zoxHashData& hash) {
}

void CRC32Hash::digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) {
	// The digest word holds the finished CRC between pieces, as Mem32 takes it.
	hash.m_dwDigest[0] = zoxCRC::Mem32(data, length, hash.m_dwDigest[0]);
}

void CRC32Hash::WrapUp(zoxHashData& hash) {
}

// Adler-32 --------------------------------------------------------------------

void Adler32Hash::Initialize(zoxHashData& hash) {
	hash.m_dwDigest[0] = 1;
}

void Adler32Hash::digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) {
	// libdeflate's Adler-32 is this sum, reduced once every few thousand
	// bytes instead of twice a byte, over vector registers. It answers its
	// initial 1 for a null buffer, so an empty piece is not handed over.
	if (length == 0) {
		return;
	}
	hash.m_dwDigest[0] = libdeflate_adler32(hash.m_dwDigest[0], data, length);
}

void Adler32Hash::WrapUp(zoxHashData& hash) {
}

// MD5 -------------------------------------------------------------------------

void MD5Hash::Initialize(zoxHashData& hash) {
	hash.m_dwDigest[0] = 0x67452301u;
	hash.m_dwDigest[1] = 0xEFCDAB89u;
	hash.m_dwDigest[2] = 0x98BADCFEu;
	hash.m_dwDigest[3] = 0x10325476u;
}

void MD5Hash::digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) {
	FeedBlocks(hash, data, length, MD5Blocks);
}

void MD5Hash::WrapUp(zoxHashData& hash) {
	PadToLength(hash, MD5Blocks);
	const uint32_t bits = hash.m_dwBitCount;
	hash.m_byBlock[56] = static_cast<uint8_t>(bits);
	hash.m_byBlock[57] = static_cast<uint8_t>(bits >> 8);
	hash.m_byBlock[58] = static_cast<uint8_t>(bits >> 16);
	hash.m_byBlock[59] = static_cast<uint8_t>(bits >> 24);
	std::memset(hash.m_byBlock + 60, 0, 4);
	MD5Transform(hash.m_dwDigest, hash.m_byBlock);
	hash.m_dwBlockPos = 0;
	// MD5 emits its words low byte first; swapped, they print as the standard text.
	for (int i = 0; i < 4; i++) {
		hash.m_dwDigest[i] = ByteSwap(hash.m_dwDigest[i]);
	}
}

// SHA-1 -----------------------------------------------------------------------

void SHA1Hash::Initialize(zoxHashData& hash) {
	hash.m_dwDigest[0] = 0x67452301u;
	hash.m_dwDigest[1] = 0xEFCDAB89u;
	hash.m_dwDigest[2] = 0x98BADCFEu;
	hash.m_dwDigest[3] = 0x10325476u;
	hash.m_dwDigest[4] = 0xC3D2E1F0u;
}

void SHA1Hash::digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) {
	FeedBlocks(hash, data, length, SHA1Transform);
}

void SHA1Hash::WrapUp(zoxHashData& hash) {
	PadToLength(hash, SHA1Transform);
	const uint32_t bits = hash.m_dwBitCount;
	std::memset(hash.m_byBlock + 56, 0, 4);
	hash.m_byBlock[60] = static_cast<uint8_t>(bits >> 24);
	hash.m_byBlock[61] = static_cast<uint8_t>(bits >> 16);
	hash.m_byBlock[62] = static_cast<uint8_t>(bits >> 8);
	hash.m_byBlock[63] = static_cast<uint8_t>(bits);
	SHA1Transform(hash.m_dwDigest, hash.m_byBlock, 1);
	hash.m_dwBlockPos = 0;
}

// zoxHashData -----------------------------------------------------------------

zoxHashData::zoxHashData() {
	Initialize(HASH_CRC32);
}

zoxHashData::zoxHashData(hashtype_e type) {
	Initialize(type);
}

zoxHashData::zoxHashData(hashtype_e type, const void* data, uint32_t length, bool finish) {
	Initialize(type);
	AddData(data, length);
	if (finish) {
		WrapUp();
	}
}

void zoxHashData::Initialize(hashtype_e type) {
	std::memset(m_dwDigest, 0, sizeof(m_dwDigest));
	m_dwBitCount = 0;
	std::memset(m_byBlock, 0, sizeof(m_byBlock));
	m_dwBlockPos = 0;
	m_bOverflow = false;
	// The type indexes the algorithm table; a bad one would call through
	// whatever lies beyond it.
	zoxAssert(static_cast<uint32_t>(type) < kNumTypes);
	m_eType = static_cast<uint32_t>(type) < kNumTypes ? type : HASH_CRC32;
	HashAlgorithms[m_eType]->Initialize(*this);
}

void zoxHashData::AddData(const void* data, uint32_t length) {
	if (length == 0) {
		return;
	}
	HashAlgorithms[m_eType]->digestData(*this, static_cast<const uint8_t*>(data), length);
}

void zoxHashData::WrapUp() {
	HashAlgorithms[m_eType]->WrapUp(*this);
}

uint32_t zoxHashData::getNumDigest() const {
	return HashAlgorithms[m_eType]->getNumDigest();
}

bool zoxHashData::Compare(const zoxHashData& other) const {
	if (m_eType != other.m_eType) {
		return false;
	}
	const uint32_t count = getNumDigest();
	for (uint32_t i = 0; i < count; i++) {
		if (m_dwDigest[i] != other.m_dwDigest[i]) {
			return false;
		}
	}
	return true;
}

char* zoxHashData::DigestToString() const {
	static const char digits[] = "0123456789abcdef";
	const uint32_t count = getNumDigest();
	char* text = static_cast<char*>(std::calloc(count * 8 + 1, 1));
	if (text == nullptr) {
		return nullptr;
	}
	for (uint32_t word = 0; word < count; word++) {
		for (int nibble = 0; nibble < 8; nibble++) {
			text[word * 8 + nibble] = digits[(m_dwDigest[word] >> (28 - nibble * 4)) & 0xFu];
		}
	}
	return text;
}

void zoxHashData::StringToDigest(const char* text) {
	std::memset(m_dwDigest, 0, sizeof(m_dwDigest));
	if (text == nullptr) {
		return;
	}
	for (int i = 0; i < 40 && text[i] != '\0'; i++) {
		const char c = text[i];
		uint32_t value = 0;
		if (c >= '0' && c <= '9') {
			value = static_cast<uint32_t>(c - '0');
		} else if (c >= 'a' && c <= 'f') {
			value = static_cast<uint32_t>(c - 'a' + 10);
		} else if (c >= 'A' && c <= 'F') {
			value = static_cast<uint32_t>(c - 'A' + 10);
		}
		m_dwDigest[i / 8] |= value << (28 - (i % 8) * 4);
	}
}
