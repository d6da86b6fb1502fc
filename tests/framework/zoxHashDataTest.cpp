/*
 * Checks the CRC-32, Adler-32, MD5 and SHA-1 digests of zoxHashData against fixed vectors and
 * against zlib and OpenSSL. The usual path is to construct a digest for a type, feed it with
 * AddData, close it with WrapUp and compare the hex text from Text with an expected string. Given
 * data and a true last argument, the constructor does the feeding and closing itself. Other tests
 * write the public fields m_dwDigest and m_dwBitCount directly, to reach states such as a nearly
 * full bit count without feeding huge input.
 */
#include "framework/zoxHashData.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Type = zoxHashData::hashtype_e;

// The caller owns the buffer from DigestToString and must release it with std::free. A null result
// becomes "<null>", so it fails a comparison readably instead of crashing std::string.
std::string Text(const zoxHashData& hash) {
	char* text = hash.DigestToString();
	std::string result = text ? text : "<null>";
	std::free(text);
	return result;
}

// The high nibble comes first, so the byte 0x4a prints as "4a".
std::string Hex(const uint8_t* bytes, size_t count) {
	static const char digits[] = "0123456789abcdef";
	std::string text;
	for (size_t i = 0; i < count; i++) {
		text += digits[bytes[i] >> 4];
		text += digits[bytes[i] & 15];
	}
	return text;
}

// Shifting the value apart puts the most significant byte first whatever the byte order of the
// machine: 0xcbf43926 becomes cb, f4, 39, 26.
std::string Hex32(uint32_t value) {
	const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
		static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
	return Hex(bytes, 4);
}

// The reference digest text from zlib or OpenSSL.
std::string ReferenceText(Type type, const uint8_t* data, size_t size) {
	// The start values matter: zlib's CRC-32 begins at 0 and its Adler-32 at 1, which is why empty
	// input gives 00000000 for one and 00000001 for the other.
	switch (type) {
	case zoxHashData::HASH_CRC32:
		return Hex32(static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size))));
	case zoxHashData::HASH_ADLER32:
		return Hex32(static_cast<uint32_t>(adler32(1, data, static_cast<uInt>(size))));
	default: {
		uint8_t digest[EVP_MAX_MD_SIZE];
		unsigned int length = 0;
		// Every type that is not MD5 is treated as SHA-1 here, so a new digest type needs a case
		// of its own.
		const EVP_MD* md = type == zoxHashData::HASH_MD5 ? EVP_md5() : EVP_sha1();
		// OpenSSL sets length to the bytes it wrote, 16 for MD5 and 20 for SHA-1, so Hex prints
		// only the filled part of the buffer.
		EVP_Digest(data, size, digest, &length, md, nullptr);
		return Hex(digest, length);
	}
	}
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failure can be repeated. Each byte is the low eight bits of one generated number.
std::vector<uint8_t> RandomBytesHashData(size_t count, uint32_t seed) {
	std::mt19937 generator(seed);
	std::vector<uint8_t> bytes(count);
	for (uint8_t& b : bytes) {
		b = static_cast<uint8_t>(generator());
	}
	return bytes;
}

const Type kAllTypes[] = {zoxHashData::HASH_CRC32, zoxHashData::HASH_ADLER32, zoxHashData::HASH_MD5, zoxHashData::HASH_SHA1};

}

TEST(Digests, PublishedTestVectors) {
	struct Case {
		Type type;
		const char* input;
		const char* expected;
	};
	const Case cases[] = {
		{zoxHashData::HASH_CRC32, "", "00000000"},
		{zoxHashData::HASH_CRC32, "123456789", "cbf43926"},
		{zoxHashData::HASH_ADLER32, "", "00000001"},
		{zoxHashData::HASH_ADLER32, "Wikipedia", "11e60398"},
		// The MD5 suite.
		{zoxHashData::HASH_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
		{zoxHashData::HASH_MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
		{zoxHashData::HASH_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
		{zoxHashData::HASH_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
		{zoxHashData::HASH_MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
		{zoxHashData::HASH_MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
			"d174ab98d277d9f5a5611c2c9f419d9f"},
		{zoxHashData::HASH_MD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
			"57edf4a22be3c955ac49da2e2107b67a"},
		{zoxHashData::HASH_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
		{zoxHashData::HASH_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
		{zoxHashData::HASH_SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
			"84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
	};
	for (const Case& c : cases) {
		const zoxHashData hash(c.type, c.input, static_cast<uint32_t>(std::strlen(c.input)), true);
		EXPECT_EQ(Text(hash), c.expected) << "type " << c.type << ", input \"" << c.input << "\"";
	}
}

// A thousand pieces of 1000 bytes make the million. Since 1000 is 15 blocks of 64 plus 40 bytes,
// most pieces end inside a block, and AddData has to carry the remainder into the next call.
TEST(Digests, MillionLettersA) {
	const std::string block(1000, 'a');
	struct Case {
		Type type;
		const char* expected;
	};
	const Case cases[] = {
		{zoxHashData::HASH_SHA1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
		{zoxHashData::HASH_MD5, "7707d6ae4e027c70eea2a935c2296f21"},
	};
	for (const Case& c : cases) {
		zoxHashData hash(c.type);
		for (int i = 0; i < 1000; i++) {
			hash.AddData(block.data(), 1000);
		}
		hash.WrapUp();
		EXPECT_EQ(Text(hash), c.expected) << "type " << c.type;
	}
}

TEST(Digests, LengthsAroundTheBlockBoundaryMatchTheReferences) {
	const std::vector<uint8_t> bytes = RandomBytesHashData(1000, 3);
	// MD5 and SHA-1 work on 64-byte blocks and append one marker byte and an eight-byte length. So
	// 55 bytes still pad within one block (55 + 1 + 8 = 64), while 56 need a second one. The same
	// step comes a block later, at 119 and 120.
	const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128, 129, 1000};
	for (Type type : kAllTypes) {
		for (size_t length : lengths) {
			const zoxHashData hash(type, bytes.data(), static_cast<uint32_t>(length), true);
			EXPECT_EQ(Text(hash), ReferenceText(type, bytes.data(), length)) << "type " << type << ", length " << length;
		}
	}
}

TEST(Digests, PiecesEqualTheWhole) {
	const std::vector<uint8_t> bytes = RandomBytesHashData(3000, 4);
	const uint32_t pieceSizes[] = {1, 3, 55, 63, 64, 65, 127, 1000};
	for (Type type : kAllTypes) {
		const std::string whole = Text(zoxHashData(type, bytes.data(), 3000, true));
		for (uint32_t piece : pieceSizes) {
			zoxHashData hash(type);
			for (uint32_t offset = 0; offset < 3000; offset += piece) {
				// The last piece is cut to what is left: with pieces of 64, 46 of them cover 2944
				// bytes and the last one has 56.
				const uint32_t size = 3000 - offset < piece ? 3000 - offset : piece;
				hash.AddData(bytes.data() + offset, size);
				// Empty pieces must change nothing.
				hash.AddData(bytes.data(), 0);
			}
			hash.WrapUp();
			EXPECT_EQ(Text(hash), whole) << "type " << type << ", pieces of " << piece;
		}
		// Uneven pieces that straddle block boundaries in every way.
		std::mt19937 generator(type);
		zoxHashData hash(type);
		uint32_t offset = 0;
		while (offset < 3000) {
			// Sizes run from 0 to 149, so a piece may be empty, stay inside a block or span more
			// than two. An empty piece leaves the offset alone and the loop simply draws again.
			uint32_t size = generator() % 150;
			// Without this cap the last piece would read beyond the 3000 bytes.
			if (size > 3000 - offset) {
				size = 3000 - offset;
			}
			hash.AddData(bytes.data() + offset, size);
			offset += size;
		}
		hash.WrapUp();
		EXPECT_EQ(Text(hash), whole) << "type " << type << ", uneven pieces";
	}
}

TEST(Digests, ConstructorFinishesOnlyWhenAsked) {
	// The false last argument leaves the digest open, so "c" continues "ab" and the result is the
	// SHA-1 of "abc".
	zoxHashData open(zoxHashData::HASH_SHA1, "ab", 2, false);
	open.AddData("c", 1);
	open.WrapUp();
	EXPECT_EQ(Text(open), "a9993e364706816aba3e25717850c26c9cd0d89d");

	// An object made without arguments is a CRC-32 that already prints the digest of empty input,
	// with no WrapUp call.
	const zoxHashData byDefault;
	EXPECT_EQ(byDefault.m_eType, zoxHashData::HASH_CRC32);
	EXPECT_EQ(Text(byDefault), "00000000");
}

TEST(Digests, InitializeRestartsADigest) {
	// The digest is left open with MD5 data in it. Initialize must drop both that data and the
	// type, or the SHA-1 of "abc" below would not come out.
	zoxHashData hash(zoxHashData::HASH_MD5, "some earlier data", 17, false);
	hash.Initialize(zoxHashData::HASH_SHA1);
	hash.AddData("abc", 3);
	hash.WrapUp();
	EXPECT_EQ(Text(hash), "a9993e364706816aba3e25717850c26c9cd0d89d");
	// SHA-1 has 160 bits, which is five 32-bit words.
	EXPECT_EQ(hash.getNumDigest(), 5u);
}

TEST(HexText, HasEightDigitsPerWord) {
	// Indexed by the enum value, so the table relies on CRC-32, Adler-32, MD5 and SHA-1 being
	// numbered 0 to 3 in that order. MD5, for example, has four words and prints 32 digits.
	const uint32_t words[] = {1, 1, 4, 5};
	for (Type type : kAllTypes) {
		const zoxHashData hash(type, "x", 1, true);
		const std::string text = Text(hash);
		EXPECT_EQ(text.size(), words[type] * 8) << "type " << type;
		EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
	}
}

TEST(HexText, StringToDigestReadsBackPrintedWords) {
	const zoxHashData crc(zoxHashData::HASH_CRC32, "123456789", 9, true);
	char* printed = crc.DigestToString();
	zoxHashData read(zoxHashData::HASH_CRC32);
	// Plants a value in a word that CRC-32 does not use, to show that StringToDigest clears all
	// five words and not only those its type needs.
	read.m_dwDigest[3] = 0xDEADBEEFu;
	read.StringToDigest(printed);
	std::free(printed);
	EXPECT_EQ(read.m_dwDigest[0], crc.m_dwDigest[0]);
	for (int i = 1; i < 5; i++) {
		EXPECT_EQ(read.m_dwDigest[i], 0u) << "word " << i;
	}
	EXPECT_TRUE(read.Compare(crc));
}

TEST(HexText, StringToDigestParsing) {
	struct Case {
		const char* text;
		uint32_t words[5];
	};
	// Each character takes up one nibble, even an invalid one, so later digits keep their places:
	// "zz12-G9x" reads as 0, 0, 1, 2, 0, 0, 9, 0 and gives 0x00120090. Words that the text does
	// not reach become 0.
	const Case cases[] = {
		{"cbf43926", {0xcbf43926u, 0, 0, 0, 0}},
		{"CBF43926", {0xcbf43926u, 0, 0, 0, 0}},
		{"CbF43926", {0xcbf43926u, 0, 0, 0, 0}},
		// Short text fills the leading nibbles only.
		{"12", {0x12000000u, 0, 0, 0, 0}},
		{"", {0, 0, 0, 0, 0}},
		// Anything that is not a hexadecimal digit reads as 0.
		{"zz12-G9x", {0x00120090u, 0, 0, 0, 0}},
		{"a9993e364706816aba3e25717850c26c9cd0d89d", {0xa9993e36u, 0x4706816au, 0xba3e2571u, 0x7850c26cu, 0x9cd0d89du}},
		// Reading stops after forty digits.
		{"1111111122222222333333334444444455555555ffffffff", {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u, 0x55555555u}},
	};
	for (const Case& c : cases) {
		zoxHashData hash(zoxHashData::HASH_SHA1);
		hash.StringToDigest(c.text);
		for (int i = 0; i < 5; i++) {
			EXPECT_EQ(hash.m_dwDigest[i], c.words[i]) << "\"" << c.text << "\", word " << i;
		}
		EXPECT_EQ(hash.m_eType, zoxHashData::HASH_SHA1) << "the type must not change";
	}
}

TEST(Compare, LooksAtTypeAndMeaningfulWords) {
	// Forty digits fill all five words whatever the type, so a pair differs only in its type or in
	// the word changed below.
	const char* words = "0123456789abcdef0123456789abcdef01234567";
	struct Case {
		const char* name;
		Type typeA;
		Type typeB;
		int changedWord;  // -1: none
		bool expected;
	};
	const Case cases[] = {
		{"MD5 against SHA-1 with equal words", zoxHashData::HASH_MD5, zoxHashData::HASH_SHA1, -1, false},
		{"CRC-32 against Adler-32", zoxHashData::HASH_CRC32, zoxHashData::HASH_ADLER32, -1, false},
		{"equal SHA-1", zoxHashData::HASH_SHA1, zoxHashData::HASH_SHA1, -1, true},
		{"SHA-1 differing in its last word", zoxHashData::HASH_SHA1, zoxHashData::HASH_SHA1, 4, false},
		{"MD5 differing in its last word", zoxHashData::HASH_MD5, zoxHashData::HASH_MD5, 3, false},
		{"MD5 differing beyond its words", zoxHashData::HASH_MD5, zoxHashData::HASH_MD5, 4, true},
		{"CRC-32 differing beyond its word", zoxHashData::HASH_CRC32, zoxHashData::HASH_CRC32, 1, true},
		{"CRC-32 differing in its word", zoxHashData::HASH_CRC32, zoxHashData::HASH_CRC32, 0, false},
	};
	for (const Case& c : cases) {
		zoxHashData a(c.typeA);
		zoxHashData b(c.typeB);
		a.StringToDigest(words);
		b.StringToDigest(words);
		if (c.changedWord >= 0) {
			// Flipping one bit is the smallest possible difference. Word 4 counts for SHA-1 but
			// lies beyond the four words of MD5, so there the digests must still be equal.
			b.m_dwDigest[c.changedWord] ^= 1u;
		}
		EXPECT_EQ(a.Compare(b), c.expected) << c.name;
		EXPECT_EQ(b.Compare(a), c.expected) << c.name << " (reversed)";
	}
}

TEST(Overflow, BitCountNearItsLimitStopsTakingData) {
	// Starting just below the 32-bit bit count limit shows exactly where data
	// stops being taken.
	struct Case {
		uint32_t startBits;
		uint32_t length;
		uint32_t expectedBits;
		bool expectedOverflow;
	};
	// Each byte adds 8 bits, and 0xFFFFFFF8 is the highest whole-byte count that fits 32 bits.
	// From 0xFFFFFF00 there is room for 31 bytes (31 * 8 = 0xF8). With 32, the first 31 are still
	// counted and the last one sets the overflow flag, so input is cut off at the limit and not
	// refused as a whole.
	const Case cases[] = {
		{0xFFFFFFF0u, 1, 0xFFFFFFF8u, false},
		{0xFFFFFFF0u, 2, 0xFFFFFFF8u, true},
		{0xFFFFFFF8u, 1, 0xFFFFFFF8u, true},
		{0xFFFFFF00u, 31, 0xFFFFFFF8u, false},
		{0xFFFFFF00u, 32, 0xFFFFFFF8u, true},
		{0xFFFFFF00u, 1000, 0xFFFFFFF8u, true},
	};
	const std::vector<uint8_t> bytes = RandomBytesHashData(1000, 5);
	for (Type type : {zoxHashData::HASH_MD5, zoxHashData::HASH_SHA1}) {
		for (const Case& c : cases) {
			zoxHashData hash(type);
			// Setting the count by hand makes the digest itself meaningless, so only the count and
			// the flag are checked.
			hash.m_dwBitCount = c.startBits;
			hash.AddData(bytes.data(), c.length);
			EXPECT_EQ(hash.m_dwBitCount, c.expectedBits) << "type " << type << ", from " << c.startBits << " + " << c.length;
			EXPECT_EQ(hash.m_bOverflow, c.expectedOverflow) << "type " << type << ", from " << c.startBits << " + " << c.length;
			// Once overflowed, nothing is taken any more.
			if (hash.m_bOverflow) {
				// Comparing the whole object byte for byte catches a change to any field, not just
				// to the count or the digest words.
				const zoxHashData before = hash;
				hash.AddData(bytes.data(), 500);
				EXPECT_EQ(std::memcmp(&before, &hash, sizeof(hash)), 0) << "type " << type << " took data after overflow";
			}
		}
	}
}

TEST(Overflow, DigestStopsChangingAfter512MiB) {
	// Fed in 1 MiB pieces: the last byte of the 512th MiB is the first one that
	// no longer fits the 32-bit bit count.
	const uint32_t kPiece = 1u << 20;
	const std::vector<uint8_t> bytes = RandomBytesHashData(kPiece, 6);
	for (Type type : {zoxHashData::HASH_MD5, zoxHashData::HASH_SHA1}) {
		const EVP_MD* md = type == zoxHashData::HASH_MD5 ? EVP_md5() : EVP_sha1();
		// The custom deleter frees the OpenSSL context at the end of each pass.
		std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> reference(EVP_MD_CTX_new(), EVP_MD_CTX_free);
		EVP_DigestInit_ex(reference.get(), md, nullptr);

		zoxHashData hash(type);
		for (int i = 0; i < 511; i++) {
			hash.AddData(bytes.data(), kPiece);
			EVP_DigestUpdate(reference.get(), bytes.data(), kPiece);
		}
		hash.AddData(bytes.data(), kPiece - 1);
		EVP_DigestUpdate(reference.get(), bytes.data(), kPiece - 1);
		EXPECT_FALSE(hash.m_bOverflow) << "type " << type << ": 512 MiB less one byte must still fit";

		// Only the copy is finished here, so the original stays open and can be offered the data
		// that no longer fits.
		zoxHashData atLimit = hash;
		atLimit.WrapUp();

		hash.AddData(bytes.data() + kPiece - 1, 1);
		EXPECT_TRUE(hash.m_bOverflow) << "type " << type;
		hash.AddData(bytes.data(), kPiece);
		hash.WrapUp();
		EXPECT_TRUE(hash.Compare(atLimit)) << "type " << type << ": the digest changed after 512 MiB";

		uint8_t digest[EVP_MAX_MD_SIZE];
		unsigned int length = 0;
		EVP_DigestFinal_ex(reference.get(), digest, &length);
		EXPECT_EQ(Text(atLimit), Hex(digest, length)) << "type " << type << ": digest of the largest input";
	}
}

// Digests made on several threads at once, each thread's first digest among
// them, all match the references: no algorithm keeps state of its own that a
// first use sets up (under the thread sanitiser such a set-up is reported).
TEST(Digests, ThreadsHashingAtOnceFromTheStartAgreeWithTheReferences) {
	const std::vector<uint8_t> bytes = RandomBytesHashData(4096, 7);
	constexpr int kThreads = 4;
	// Each thread appends only to its own element, so no lock is needed. The results are read
	// after every thread has been joined.
	std::vector<std::string> seen[kThreads];
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		threads.emplace_back([&, t] {
			for (Type type : kAllTypes) {
				zoxHashData hash(type, bytes.data(), static_cast<uint32_t>(bytes.size()), true);
				seen[t].push_back(Text(hash));
			}
		});
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
	for (int t = 0; t < kThreads; ++t) {
		// A fatal check, because the loop below indexes seen[t] by the position of the type.
		ASSERT_EQ(seen[t].size(), std::size(kAllTypes));
		for (size_t i = 0; i < std::size(kAllTypes); ++i) {
			EXPECT_EQ(seen[t][i], ReferenceText(kAllTypes[i], bytes.data(), bytes.size()))
				<< "thread " << t << ", type " << kAllTypes[i];
		}
	}
}
