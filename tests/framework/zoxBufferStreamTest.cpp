/*
 * Checks the streams byte by byte: first how values are encoded, then streams over caller memory,
 * then streams over files. Values pass through zoxStreamValue, which works on any of these
 * streams, and the results are judged by raw bytes and cursor position as well as by reading back,
 * so that matching errors in reader and writer cannot cancel out. An access outside the range is
 * expected to raise an assertion, read as 0 and still move the cursor. AssertRecorder has to exist
 * before such an access, because the tests compare the condition texts it collects.
 */
#include "framework/zoxBufferStream.h"

#include "framework/zoxFileHandle.h"
#include "framework/zoxStr.h"
#include "support/AssertRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Compared as text with what AssertRecorder collects, so it has to match the asserted expression
// character for character, spaces included.
const char* const rangeCondition = "m_dwReadOffset >= 0 && m_dwReadOffset < m_dwSize";

// A folder of its own under the system's temporary folder, removed afterwards.
class zoxBufferStreamOnDisk : public ::testing::Test {
protected:
	void SetUp() override {
		m_folder = NewTestFolder("zoxBufferStream");
	}
	void TearDown() override { RemoveTestFolder(m_folder); }
	std::string PathOf(const char* name) const { return (m_folder / name).string(); }

	std::filesystem::path m_folder;
	ScopedFakeFoundation m_files;
};

}

// ---------------------------------------------------------------------------
// Value encoding

TEST(zoxBufferStreamValues, MultiByteValuesAreReadLowByteFirst) {
	struct {
		std::vector<uint8_t> bytes;
		uint32_t value32;
		uint16_t value16; // from the first two bytes
	} const cases[] = {
		{{1, 0, 0, 0}, 1u, 1},
		{{0, 0, 0, 1}, 16777216u, 0},
		{{0, 1, 0, 0}, 256u, 256},
		{{0x78, 0x56, 0x34, 0x12}, 0x12345678u, 0x5678},
		{{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu, 0xFFFF},
	};
	for (const auto& c : cases) {
		std::vector<uint8_t> bytes = c.bytes;
		// The 32-bit and 16-bit reads each get a stream of their own, so that both start at offset
		// 0 of the same bytes.
		zoxBufferStreamDirect stream32(bytes.data(), bytes.size());
		EXPECT_EQ(zoxStreamValue::Read32(stream32), c.value32);
		EXPECT_TRUE(stream32.AtEOF());
		zoxBufferStreamDirect stream16(bytes.data(), bytes.size());
		EXPECT_EQ(zoxStreamValue::Read16(stream16), c.value16);
		EXPECT_EQ(stream16.ReadOffset(), 2u);
	}
	// -2 in two's complement is 0xFFFFFFFE, so the low byte 0xFE comes first.
	uint8_t minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF};
	zoxBufferStreamDirect signedStream(minusTwo, sizeof(minusTwo));
	EXPECT_EQ(zoxStreamValue::ReadInt32(signedStream), -2);
}

TEST(zoxBufferStreamValues, WritersEmitTheSameOrder) {
	struct {
		const char* what;
		void (*write)(zoxBufferStream&);
		std::vector<uint8_t> expected;
	} const cases[] = {
		{"16-bit", [](zoxBufferStream& s) { zoxStreamValue::Write16(s, 0x0102); }, {0x02, 0x01}},
		{"32-bit", [](zoxBufferStream& s) { zoxStreamValue::Write32(s, 0x01020304u); }, {0x04, 0x03, 0x02, 0x01}},
		{"signed", [](zoxBufferStream& s) { zoxStreamValue::WriteInt32(s, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
		{"float 1", [](zoxBufferStream& s) { zoxStreamValue::WriteFloat(s, 1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
		{"float -2.5", [](zoxBufferStream& s) { zoxStreamValue::WriteFloat(s, -2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
		{"text", [](zoxBufferStream& s) { zoxStreamValue::WriteText(s, "ab"); }, {'a', 'b', 0}},
		{"empty text", [](zoxBufferStream& s) { zoxStreamValue::WriteText(s, ""); }, {0}},
	};
	for (const auto& c : cases) {
		// Filled with 0xCC so that an expected zero, such as the end of a text, has to be really
		// written. The buffer is exactly as long as the expected output, which lets the offset
		// check below show that nothing more was emitted.
		std::vector<uint8_t> buffer(c.expected.size(), 0xCC);
		zoxBufferStreamDirect stream(buffer.data(), buffer.size());
		c.write(stream);
		EXPECT_EQ(buffer, c.expected) << c.what;
		EXPECT_EQ(stream.ReadOffset(), c.expected.size()) << c.what;
	}
}

TEST(zoxBufferStreamValues, FloatsAndTextRoundTrip) {
	const float floats[] = {0.0f, -0.0f, 3.5f, -1e-30f, 123456.789f};
	for (float value : floats) {
		uint8_t buffer[4] = {};
		zoxBufferStreamDirect writer(buffer, sizeof(buffer));
		zoxStreamValue::WriteFloat(writer, value);
		zoxBufferStreamDirect reader(buffer, sizeof(buffer));
		const float back = zoxStreamValue::ReadFloat(reader);
		// Compares the bit patterns, because 0.0f == -0.0f holds and would hide a lost sign.
		EXPECT_EQ(std::memcmp(&back, &value, sizeof(float)), 0) << value;
	}

	uint8_t text[] = {'h', 'i', 0, 'x', 'y'};
	zoxBufferStreamDirect stream(text, sizeof(text));
	// The old content shows that ReadText replaces the string instead of appending to it.
	zoxStr out("stale");
	EXPECT_TRUE(zoxStreamValue::ReadText(stream, out));
	EXPECT_STREQ(out.c_str(), "hi");
	EXPECT_EQ(stream.ReadOffset(), 3u);
	// The cursor stands at 3, after "hi" and its zero, so only 'x' and 'y' are left. The result is
	// false, yet the characters read so far are still handed out.
	EXPECT_FALSE(zoxStreamValue::ReadText(stream, out)) << "text without its zero byte ends with the stream";
	EXPECT_STREQ(out.c_str(), "xy");
	EXPECT_TRUE(stream.AtEOF());
}

// ---------------------------------------------------------------------------
// Direct streams

TEST(zoxBufferStreamDirect, WritesPastTheEndLandOnTheLastByte) {
	AssertRecorder asserts;
	uint8_t memory[6] = {0xAA, 0, 0, 0, 0, 0xBB}; // guards around a 4-byte stream
	zoxBufferStreamDirect stream(memory + 1, 4);
	// Values 1 to 4 fill memory[1] to memory[4]. The fifth write happens at offset 4, outside the
	// stream: it asserts once, overwrites memory[4] and still moves the cursor to 5.
	for (uint8_t value = 1; value <= 5; ++value) {
		stream.Write8(value);
	}
	EXPECT_EQ(memory[0], 0xAA);
	EXPECT_EQ(memory[1], 1);
	EXPECT_EQ(memory[3], 3);
	EXPECT_EQ(memory[4], 5) << "the fifth byte replaces the last one";
	EXPECT_EQ(memory[5], 0xBB) << "nothing may be written beyond the stream";
	EXPECT_EQ(stream.ReadOffset(), 5u);
	EXPECT_TRUE(stream.AtEOF());
	EXPECT_FALSE(stream.CanRead(1));
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{rangeCondition});
}

TEST(zoxBufferStreamDirect, AnEmptyStreamStoresNothing) {
	AssertRecorder asserts;
	uint8_t guard = 0x5A;
	// With size 0 there is no last byte to fall back on, so the write must be dropped altogether.
	// The cursor advances and the assertion is raised all the same.
	zoxBufferStreamDirect stream(&guard, 0);
	stream.Write8(1);
	EXPECT_EQ(guard, 0x5A);
	EXPECT_EQ(stream.ReadOffset(), 1u);
	EXPECT_EQ(asserts.Conditions().size(), 1u);
}

TEST(zoxBufferStreamDirect, ReadsPastTheEndAreAssertedAndYieldZero) {
	AssertRecorder asserts;
	uint8_t memory[3] = {7, 8, 0xEE}; // the third byte is outside the stream
	zoxBufferStreamDirect stream(memory, 2);
	EXPECT_EQ(stream.Read8(), 7);
	EXPECT_EQ(stream.Read8(), 8);
	EXPECT_TRUE(asserts.Conditions().empty());
	EXPECT_EQ(stream.Read8(), 0) << "the byte after the stream must not be read";
	EXPECT_EQ(stream.ReadOffset(), 3u);
	stream.SetReadOffset(1000);
	EXPECT_EQ(stream.Read8(), 0);
	// One entry comes from the read at offset 2 and one from the read at offset 1000. Moving the
	// cursor out of range raises nothing by itself.
	EXPECT_EQ(asserts.Conditions(), (std::vector<std::string>{rangeCondition, rangeCondition}));
}

TEST(zoxBufferStreamDirect, CanReadCountsTheBytesLeft) {
	uint8_t memory[4] = {};
	// Beyond the end the bytes left count as 0: at offset 9 of 4 bytes a request for 0 succeeds
	// and one for 1 fails. A plain unsigned 4 - 9 would wrap to a huge number and let the second
	// one through.
	struct {
		uint64_t offset;
		uint64_t count;
		bool expected;
	} const cases[] = {
		{0, 0, true}, {0, 4, true}, {0, 5, false}, {3, 1, true}, {3, 2, false},
		{4, 0, true}, {4, 1, false}, {9, 0, true}, {9, 1, false},
		{0, UINT64_MAX, false},
	};
	zoxBufferStreamDirect stream(memory, sizeof(memory));
	for (const auto& c : cases) {
		stream.SetReadOffset(c.offset);
		EXPECT_EQ(stream.ReadOffset(), c.offset) << "any offset is accepted";
		EXPECT_EQ(stream.CanRead(c.count), c.expected) << "offset " << c.offset << " count " << c.count;
		EXPECT_EQ(stream.AtEOF(), c.offset >= 4) << "offset " << c.offset;
	}
}

TEST(zoxBufferStreamDirect, BufferAccessFollowsTheCursor) {
	uint8_t memory[8] = {};
	zoxBufferStreamDirect stream(memory, sizeof(memory));
	EXPECT_EQ(stream.Buffer(), memory);
	EXPECT_EQ(stream.Size(), 8u);
	stream.SetReadOffset(3);
	EXPECT_EQ(stream.BufferAt(), memory + 3);
}

TEST_F(zoxBufferStreamOnDisk, DirectStreamWritesItsWholeBufferToAFile) {
	uint8_t memory[] = {1, 2, 3, 0, 255};
	zoxBufferStreamDirect stream(memory, sizeof(memory));
	stream.SetReadOffset(2); // the cursor does not limit what is written
	EXPECT_TRUE(stream.WriteToFile(PathOf("whole.bin").c_str()));
	EXPECT_EQ(ReadFileBytes(m_folder / "whole.bin"), std::vector<uint8_t>(std::begin(memory), std::end(memory)));

	// The parent folder does not exist, so the file cannot be opened, and the failed call must not
	// leave anything behind.
	const std::string unopenable = PathOf("missing-folder/file.bin");
	EXPECT_FALSE(stream.WriteToFile(unopenable.c_str()));
	EXPECT_FALSE(std::filesystem::exists(unopenable));
}

// ---------------------------------------------------------------------------
// File streams

TEST_F(zoxBufferStreamOnDisk, FileStreamsRoundTripValuesThroughATempFile) {
	const std::string path = PathOf("values.bin");
	{
		// Lives in an inner scope so that the file is closed before its bytes are read back below.
		zoxBufferStreamFileWrite writer;
		ASSERT_TRUE(writer.OpenFile(path.c_str()));
		zoxStreamValue::Write16(writer, 0xBEEF);
		zoxStreamValue::Write32(writer, 0x01020304u);
		zoxStreamValue::WriteFloat(writer, -2.5f);
		zoxStreamValue::WriteText(writer, "demo");
		EXPECT_EQ(writer.ReadOffset(), 0u) << "a write stream's cursor stays at 0";
		EXPECT_EQ(writer.Size(), 0u);
		EXPECT_TRUE(writer.AtEOF());
		EXPECT_EQ(writer.Buffer(), nullptr);
		EXPECT_EQ(writer.BufferAt(), nullptr);
		EXPECT_FALSE(writer.WriteToFile(PathOf("other.bin").c_str()));
	} // the last reference closes the file

	// 2 bytes for the 16-bit value, 4 for the 32-bit one, 4 for the float and 5 for the text with
	// its zero make 15. The float -2.5 is 0xC0200000, stored low byte first.
	const std::vector<uint8_t> expected{0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x20, 0xC0, 'd', 'e', 'm', 'o', 0};
	EXPECT_EQ(ReadFileBytes(path), expected);

	zoxBufferStreamFileRead reader;
	ASSERT_TRUE(reader.OpenFile(path.c_str()));
	EXPECT_EQ(reader.Size(), expected.size());
	EXPECT_EQ(reader.Buffer(), nullptr);
	EXPECT_EQ(zoxStreamValue::Read16(reader), 0xBEEF);
	EXPECT_EQ(zoxStreamValue::Read32(reader), 0x01020304u);
	EXPECT_EQ(zoxStreamValue::ReadFloat(reader), -2.5f);
	zoxStr text;
	EXPECT_TRUE(zoxStreamValue::ReadText(reader, text));
	EXPECT_STREQ(text.c_str(), "demo");
	EXPECT_TRUE(reader.AtEOF());

	// Offset 2 is where the 32-bit value 0x01020304 begins, and its low byte 0x04 is stored first.
	reader.SetReadOffset(2); // every byte seeks, so the cursor can go back
	EXPECT_EQ(reader.Read8(), 0x04);
}

TEST_F(zoxBufferStreamOnDisk, FileReadStreamOnAMissingFileStaysEmpty) {
	zoxBufferStreamFileRead reader;
	EXPECT_FALSE(reader.OpenFile(PathOf("absent.bin").c_str()));
	EXPECT_EQ(reader.Size(), 0u);
	EXPECT_TRUE(reader.AtEOF());
	EXPECT_FALSE(reader.CanRead(1));
}

TEST_F(zoxBufferStreamOnDisk, ReopeningSwapsTheFileButKeepsTheCursor) {
	// The temporary stream is destroyed at the end of the statement, which flushes and closes the
	// file before the reader opens it.
	std::ofstream(m_folder / "four.bin", std::ios::binary) << "abcd";
	std::ofstream(m_folder / "six.bin", std::ios::binary) << "uvwxyz";
	zoxBufferStreamFileRead reader;
	ASSERT_TRUE(reader.OpenFile(PathOf("four.bin").c_str()));
	EXPECT_EQ(reader.Read8(), 'a');
	ASSERT_TRUE(reader.OpenFile(PathOf("six.bin").c_str()));
	EXPECT_EQ(reader.Size(), 6u);
	// The one byte read from the first file leaves the cursor at 1, and opening the second does
	// not reset it. The next read therefore gives 'v' and not 'u'. Callers that want the start of
	// the new file have to set the offset themselves.
	EXPECT_EQ(reader.ReadOffset(), 1u);
	EXPECT_EQ(reader.Read8(), 'v');

	EXPECT_FALSE(reader.OpenFile(PathOf("absent.bin").c_str()));
	EXPECT_EQ(reader.Size(), 6u) << "a failed open leaves the size alone";
}

TEST_F(zoxBufferStreamOnDisk, FileReadStreamNeverReadsBeyondItsSize) {
	AssertRecorder asserts;
	std::ofstream(m_folder / "short.bin", std::ios::binary) << "xyz";
	zoxBufferStreamFileRead reader;
	ASSERT_TRUE(reader.OpenFile(PathOf("short.bin").c_str()));
	// Offset 3 equals the size and is the first one out of range. The read gives 0, moves the
	// cursor to 4 and raises only the range condition, since a file is held.
	reader.SetReadOffset(3);
	EXPECT_EQ(reader.Read8(), 0);
	EXPECT_EQ(reader.ReadOffset(), 4u);
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{rangeCondition});
}

namespace {

// A file of scripted bytes that stops giving them after a number of reads,
// as a file that shrank after it was opened does.
class ShrinkingHandle : public zoxFileHandle {
public:
	// Kept in call order, so a test can tell which offset was sought for each byte.
	std::vector<int64_t> seeks;
	// How many calls of Read may still succeed. With the default of 1 the first byte arrives and
	// the second is lost.
	int readsLeft = 1;

	int64_t Tell() override { return 0; }
	bool Seek(int64_t offset) override {
		seeks.push_back(offset);
		// Read does not advance this position, so the byte it returns always shows the last offset
		// sought: after Seek(5) it is 0x45. A stream that skipped a seek would get the old byte
		// again.
		m_position = offset;
		return true;
	}
	bool SeekFromEnd(int64_t) override { return true; }
	bool Read(void* buffer, int64_t length) override {
		// The count goes down before the length is looked at, so a request for more than one byte
		// fails and uses up a read as well.
		if (readsLeft-- <= 0 || length != 1) {
			return false;
		}
		*static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(0x40 + m_position);
		return true;
	}
	bool Write(const void*, int64_t) override { return false; }
	bool IsValid() const override { return true; }

private:
	int64_t m_position = 0;
};

// Reaches the handle a derived file class (the movie reader) also holds.
class ScriptedFileRead : public zoxBufferStreamFileRead {
public:
	// The size is set by hand because the scripted handle has no length of its own. The shared
	// pointer in the reader owns the handle; the returned pointer is only for inspection and must
	// not be deleted or used after the reader is gone.
	ShrinkingHandle* Attach(uint64_t size) {
		ShrinkingHandle* handle = new ShrinkingHandle();
		m_pHandle = zoxSharedPtr<zoxFileHandle>(handle);
		m_dwSize = size;
		return handle;
	}
};

}

TEST(zoxBufferStreamFile, EveryByteSeeksToItsOffsetAndALostByteReadsAsZero) {
	ScriptedFileRead reader;
	// Size 8 keeps offsets 5 and 6 in range, so the second read passes the range check and fails
	// in the handle itself.
	ShrinkingHandle* handle = reader.Attach(8);
	reader.SetReadOffset(5);
	EXPECT_EQ(reader.Read8(), 0x45);
	EXPECT_EQ(reader.Read8(), 0) << "a byte the file no longer has reads as 0";
	EXPECT_EQ(reader.ReadOffset(), 7u);
	// The second seek is made even though a real file would already stand at 6 after the first
	// byte.
	EXPECT_EQ(handle->seeks, (std::vector<int64_t>{5, 6}));
}

TEST(zoxBufferStreamFile, RefusedOperationsAreAssertedAndDoNothing) {
	AssertRecorder asserts;
	zoxBufferStreamFileWrite writer;
	EXPECT_EQ(writer.Read8(), 0);
	writer.Write8(1); // no file held
	zoxBufferStreamFileRead reader;
	reader.Write8(1);
	reader.Read8(); // empty: out of range and no file
	// The order matters: for the empty reader the range condition is reported before the missing
	// handle, and one read raises both.
	EXPECT_EQ(asserts.Conditions(), (std::vector<std::string>{
		"0 && \"zoxBufferStreamFileWrite does not support reading\"",
		"m_pHandle.IsValid()",
		"0 && \"zoxBufferStreamFileRead does not support writing\"",
		rangeCondition,
		"m_pHandle.IsValid()",
	}));
	// Neither the refused read nor the refused write moved the cursor.
	EXPECT_EQ(writer.ReadOffset(), 0u);
}
