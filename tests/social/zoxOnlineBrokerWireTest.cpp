// The lobby broker's lines: what each end accepts from the other, and the
// error it gives for what it refuses.
#include "social/online/zoxOnlineBrokerWire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zoxOnline::brokerLine_s;
using zoxOnline::ParseBrokerLine;

// Writes each byte as two lower-case digits, high half first, so 'a' (0x61) becomes "61". The
// casts matter where char is signed: a byte above 0x7f would otherwise give a negative index.
std::string Hex(const std::string& text) {
	static const char kHex[] = "0123456789abcdef";
	std::string out;
	for (const char c : text) {
		out += kHex[static_cast<unsigned char>(c) >> 4];
		out += kHex[static_cast<unsigned char>(c) & 15];
	}
	return out;
}

TEST(BrokerWire, LinesInBoundsAreReadAndWrittenBackAlike) {
	struct case_s {
		const char* line;
		uint32_t seq;
		const char* verb;
		size_t fields;
	};
	const case_s kCases[] = {
		{"1 HELLO 616c696365", 1, "HELLO", 1},
		{"4294967295 CREATE 2 16 1", 4294967295u, "CREATE", 3},
		{"7 LIST", 7, "LIST", 0},
		{"7 LIST 7a4d6170 3", 7, "LIST", 2},
		{"9 OK", 9, "OK", 0},
		{"9 OK 72057594037927937", 9, "OK", 1},
		{"* LIST 0 1", 0, "LIST", 2},
		{"* P2P 18446744073709551615 -", 0, "P2P", 2},
		{"* MDATA 1 2 7265616479 31", 0, "MDATA", 4},
		{"3 CLEARPRESENCE", 3, "CLEARPRESENCE", 0},
	};
	for (const case_s& c : kCases) {
		brokerLine_s record;
		std::string error;
		ASSERT_TRUE(ParseBrokerLine(c.line, record, error)) << c.line << ": " << error;
		EXPECT_EQ(record.seq, c.seq) << c.line;
		// The table marks events, the lines starting with "*", by sequence number 0. No numbered
		// line can have it, since the next test shows "0 JOIN 5" refused.
		EXPECT_EQ(record.isEvent, c.seq == 0) << c.line;
		EXPECT_EQ(record.verb, c.verb) << c.line;
		EXPECT_EQ(record.fields.size(), c.fields) << c.line;
		// The line is parsed without its newline and written with one; everything else must match
		// byte for byte.
		EXPECT_EQ(zoxOnline::WriteBrokerLine(record), std::string(c.line) + "\n");
	}
	brokerLine_s hello;
	std::string error;
	// The name holds a space and a newline on purpose: in hexadecimal neither can be taken for a
	// field separator or the end of the line.
	ASSERT_TRUE(ParseBrokerLine("1 HELLO " + Hex("al ice\n"), hello, error));
	EXPECT_EQ(hello.Text(0), "al ice\n");
	// HELLO has one field, so index 5 is past the end and must read as empty text.
	EXPECT_EQ(hello.Text(5), "");
}

TEST(BrokerWire, BrokenOrHostileLinesAreRefusedWithTheirReason) {
	struct case_s {
		std::string line;
		const char* error;
	};
	// One byte over each field's limit, 255 and 4096. Even doubled by the hexadecimal, the lines
	// stay below 16384 bytes, so the field's limit is what refuses them.
	const std::string hugeName = "1 HELLO " + Hex(std::string(256, 'a'));
	const std::string hugePacket = "1 P2P 5 " + Hex(std::string(4097, 'p'));
	// Two leading fields and 101 ids make 103, one more than LIST may have.
	std::string longList = "* LIST 101 0";
	for (int i = 1; i <= 101; ++i) {
		longList += " " + std::to_string(i);
	}
	const case_s kCases[] = {
		{"", "empty field"},
		{"1", "no verb"},
		{"1  HELLO 41", "empty field"},
		{"1 HELLO 41 ", "empty field"},
		{"1 HELLO 4\r", "not lower-case hexadecimal"},
		{"0 JOIN 5", "sequence number"},
		{"01 JOIN 5", "sequence number"},
		{"4294967296 JOIN 5", "sequence number"},
		{"x JOIN 5", "sequence number"},
		{"1 FROB 5", "unknown verb \"FROB\""},
		{"* HELLO 41", "unknown event \"HELLO\""},
		{"1 JOIN", "JOIN: 0 fields where 1 belong"},
		{"1 JOIN 5 6", "JOIN: 2 fields where 1 belong"},
		{"1 LIST 6b", "LIST: 1 fields where 2 belong"},
		{"1 JOIN 18446744073709551616", "JOIN field 1: not an unsigned 64-bit decimal number"},
		{"1 JOIN -5", "JOIN field 1: not an unsigned"},
		{"1 SET 5 6b 7", "SET field 3: odd number of hexadecimal digits"},
		{"1 SET 5 6B 76", "SET field 2: not lower-case hexadecimal"},
		{hugeName, "HELLO field 1: longer than 255 bytes"},
		{hugePacket, "P2P field 2: longer than 4096 bytes"},
		{longList, "LIST: 103 fields where at least 2 and at most 102 belong"},
		{std::string(16385, '1'), "line longer than 16384 bytes"},
	};
	for (const case_s& c : kCases) {
		brokerLine_s record;
		// Declared inside the loop so that a message left by an earlier case cannot satisfy this
		// one.
		std::string error;
		EXPECT_FALSE(ParseBrokerLine(c.line, record, error)) << c.line.substr(0, 60);
		// The table may hold just a part of the message, so it is searched for, not compared.
		EXPECT_NE(error.find(c.error), std::string::npos) << c.line.substr(0, 60) << " gave: " << error;
	}
}

}
