#pragma once
/*
  zoxHashData: a running digest of one of four published algorithms (CRC-32,
  Adler-32, MD5, SHA-1). Data may be fed in pieces of any size; the result
  equals the digest of all the pieces joined. After WrapUp the digest words
  hold the result, printed by DigestToString as lower-case hexadecimal, most
  significant digit of word 0 first (for MD5 the words are byte-swapped at
  WrapUp so the text is the standard one).

  Limits: MD5 and SHA-1 count bits in 32 bits, so they take at most
  2^29 - 1 bytes (just under 512 MiB). Past that the overflow flag is set and
  further data is ignored without a report. WrapUp is called once per digest;
  Initialize starts a new one.

  The algorithms live in the table HashAlgorithms, indexed by type. CRC-32
  is zoxCRC::Mem32 and Adler-32 libdeflate's, and SHA-1's whole blocks go through OpenSSL's
  block function; both compute exactly the published algorithms. Objects are
  independent and nothing is shared or built lazily: any thread may hash.
*/
#include <cstdint>

class zoxHashData {
public:
	enum hashtype_e : uint32_t {
		HASH_CRC32 = 0,
		HASH_ADLER32 = 1,
		HASH_MD5 = 2,
		HASH_SHA1 = 3,
	};

	// Only the algorithm's first getNumDigest() words mean anything.
	uint32_t m_dwDigest[5];
	// Bits taken so far (MD5 and SHA-1).
	uint32_t m_dwBitCount;
	// Input waiting for a full 64-byte block (MD5 and SHA-1).
	uint8_t m_byBlock[64];
	uint32_t m_dwBlockPos;
	// Set when the bit count would wrap; no data is taken afterwards.
	bool m_bOverflow;
	hashtype_e m_eType;

	zoxHashData();
	explicit zoxHashData(hashtype_e type);
	// Initialises, adds the bytes and, when finish is true, wraps up.
	zoxHashData(hashtype_e type, const void* data, uint32_t length, bool finish);

	// Clears every field and starts the given algorithm.
	void Initialize(hashtype_e type);
	void AddData(const void* data, uint32_t length);
	void WrapUp();

	// Same type and the same meaningful digest words.
	bool Compare(const zoxHashData& other) const;
	// A new zero-terminated text of getNumDigest() * 8 hexadecimal digits.
	// The caller owns it and releases it with free().
	char* DigestToString() const;
	// Zeroes the five words and reads up to 40 hexadecimal digits into them;
	// any other character counts as 0. The type is left as it is.
	void StringToDigest(const char* text);

	uint32_t getNumDigest() const;
};

// One algorithm's steps over a zoxHashData. Stateless: one static instance
// of each serves every digest.
class HashAlgorithm {
public:
	virtual void Initialize(zoxHashData& hash) = 0;
	virtual void digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) = 0;
	virtual void WrapUp(zoxHashData& hash) = 0;
	virtual uint32_t getNumDigest() const = 0;

protected:
	~HashAlgorithm() = default;
};

class CRC32Hash final : public HashAlgorithm {
public:
	void Initialize(zoxHashData& hash) override;
	void digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) override;
	void WrapUp(zoxHashData& hash) override;
	uint32_t getNumDigest() const override { return 1; }
};

class Adler32Hash final : public HashAlgorithm {
public:
	void Initialize(zoxHashData& hash) override;
	void digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) override;
	void WrapUp(zoxHashData& hash) override;
	uint32_t getNumDigest() const override { return 1; }
};

class MD5Hash final : public HashAlgorithm {
public:
	void Initialize(zoxHashData& hash) override;
	void digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) override;
	void WrapUp(zoxHashData& hash) override;
	uint32_t getNumDigest() const override { return 4; }
};

class SHA1Hash final : public HashAlgorithm {
public:
	void Initialize(zoxHashData& hash) override;
	void digestData(zoxHashData& hash, const uint8_t* data, uint32_t length) override;
	void WrapUp(zoxHashData& hash) override;
	uint32_t getNumDigest() const override { return 5; }
};

// Indexed by zoxHashData::hashtype_e.
extern HashAlgorithm* const HashAlgorithms[4];
