/*
 * Translates between text lines and brokerLine_s values. A line is a sequence number or "*", a
 * verb, and fields separated by single spaces; numbers are decimal and texts are lower-case
 * hexadecimal. ParseBrokerLine finds the verb in a table of shapes and checks the count, kind and
 * size of the fields against it, while WriteBrokerLine writes what it is given without checking.
 * No state is shared between calls, so they can run on several threads at once.
 */
#include "social/online/zoxOnlineBrokerWire.h"

#include <cstring>

namespace zoxOnline {

namespace {

struct shape_s {
	bool isEvent;
	const char* verb;
	// One letter per field: n number, t name, k key, v value, p packet; a
	// final "*" makes the rest of the line a list of numbers. "?" makes the
	// fields after it optional as a group.
	const char* fields;
};

// Adding a verb means adding a row here. DATA, LIST and P2P appear both as requests and as events,
// with fields that may differ, so the lookup needs the flag as well as the verb.
constexpr shape_s kShapes[] = {
	{false, "HELLO", "t"},
	{false, "CREATE", "nnn"},
	{false, "JOIN", "n"},
	{false, "LEAVE", "n"},
	{false, "TYPE", "nn"},
	{false, "SET", "nkv"},
	{false, "MEMBERSET", "nkv"},
	{false, "LIST", "?kn"},
	{false, "DATA", "n"},
	{false, "P2P", "np"},
	{false, "PRESENCE", "kv"},
	{false, "CLEARPRESENCE", ""},
	{false, "INVITEOVERLAY", "v"},
	{false, "PING", ""},
	{false, "OK", "?n"},
	{false, "ERR", "nv"},
	{true, "AUTH", "n"},
	{true, "CREATED", "nn"},
	{true, "ENTERED", "nn"},
	{true, "LEFT", "nn"},
	{true, "DATA", "nn"},
	{true, "LIST", "nn*"},
	{true, "STATE", "nnnnn"},
	{true, "MEMBER", "nnt"},
	{true, "LDATA", "nkv"},
	{true, "MDATA", "nnkv"},
	{true, "GONE", "n"},
	{true, "MEMBERSTATE", "nnn"},
	{true, "P2P", "np"},
	{true, "INVITE", "nv"},
	{true, "JOINREQ", "nv"},
	{true, "ERROR", "v"},
};

const shape_s* FindShape(bool isEvent, std::string_view verb) {
	for (const shape_s& shape : kShapes) {
		if (shape.isEvent == isEvent && verb == shape.verb) {
			return &shape;
		}
	}
	return nullptr;
}

bool ParseNumber(std::string_view token, uint64_t& value) {
	if (token.empty() || token.size() > 20) {
		return false;
	}
	value = 0;
	for (const char c : token) {
		if (c < '0' || c > '9') {
			return false;
		}
		const uint64_t digit = static_cast<uint64_t>(c - '0');
		// Tests before multiplying, as unsigned overflow would wrap unnoticed. With
		// 1844674407370955161 read so far, a final 5 gives the largest 64-bit value and passes,
		// while a 6 is refused.
		if (value > (UINT64_MAX - digit) / 10) {
			return false;
		}
		value = value * 10 + digit;
	}
	// One spelling per number, so both ends agree on what was meant.
	return token.size() == 1 || token[0] != '0';
}

int HexDigit(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	return -1;
}

// Decodes two digits per byte: "6b6579" becomes "key". A lone "-" stands for empty text, since an
// empty token would look like a doubled space. On failure, text may hold the bytes decoded so far.
bool ParseText(std::string_view token, size_t maxBytes, std::string& text, std::string& why) {
	text.clear();
	if (token == "-") {
		return true;
	}
	if (token.size() % 2 != 0) {
		why = "odd number of hexadecimal digits";
		return false;
	}
	if (token.size() / 2 > maxBytes) {
		why = "longer than " + std::to_string(maxBytes) + " bytes";
		return false;
	}
	text.reserve(token.size() / 2);
	for (size_t i = 0; i < token.size(); i += 2) {
		const int high = HexDigit(token[i]);
		const int low = HexDigit(token[i + 1]);
		if (high < 0 || low < 0) {
			why = "not lower-case hexadecimal";
			return false;
		}
		text.push_back(static_cast<char>(high * 16 + low));
	}
	return true;
}

size_t TextLimit(char letter) {
	switch (letter) {
	case 't':
		return BROKER_MAX_NAME;
	case 'k':
		return BROKER_MAX_KEY;
	case 'v':
		return BROKER_MAX_VALUE;
	default:
		return BROKER_MAX_PACKET;
	}
}

}

const std::string& brokerLine_s::Text(size_t index) const {
	// Static, so the returned reference stays valid when the index is past the end; Handle can
	// then read missing optional fields without checking.
	static const std::string empty;
	return index < fields.size() ? fields[index].text : empty;
}

// Expects the line without its newline. On false, error is set but out may be partly filled and
// must not be used. "5 OK 42" gives sequence 5, verb OK and one number; "5 OK" is valid too.
bool ParseBrokerLine(std::string_view line, brokerLine_s& out, std::string& error) {
	out = brokerLine_s();
	if (line.size() > BROKER_MAX_LINE) {
		error = "line longer than " + std::to_string(BROKER_MAX_LINE) + " bytes";
		return false;
	}
	// The tokens are views into line and copy nothing, so they are good only while the caller's
	// text lives.
	std::vector<std::string_view> tokens;
	size_t start = 0;
	for (;;) {
		const size_t end = line.find(' ', start);
		const std::string_view token = line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
		if (token.empty()) {
			error = "empty field (two spaces, or a space at an end)";
			return false;
		}
		tokens.push_back(token);
		if (end == std::string_view::npos) {
			break;
		}
		start = end + 1;
	}
	if (tokens.size() < 2) {
		error = "no verb";
		return false;
	}
	if (tokens[0] == "*") {
		out.isEvent = true;
	} else {
		uint64_t seq = 0;
		if (!ParseNumber(tokens[0], seq) || seq == 0 || seq > UINT32_MAX) {
			error = "sequence number is not a number from 1 to 4294967295";
			return false;
		}
		out.seq = static_cast<uint32_t>(seq);
	}
	const shape_s* shape = FindShape(out.isEvent, tokens[1]);
	if (!shape) {
		// The verb is cut to 32 bytes so that a long unknown word cannot flood the log.
		error = std::string("unknown ") + (out.isEvent ? "event" : "verb") + " \"" +
				std::string(tokens[1].substr(0, 32)) + "\"";
		return false;
	}
	out.verb = shape->verb;
	const size_t given = tokens.size() - 2;
	const char* fields = shape->fields;
	const bool optional = fields[0] == '?';
	if (optional) {
		++fields;
	}
	// Counts the letters without the "*". For "nn*" this is 2, with up to BROKER_MAX_LIST numbers
	// allowed after them; for "?kn" it is also 2, but then just none or both may be given.
	const size_t fixed = std::strlen(fields) - (std::strchr(fields, '*') ? 1 : 0);
	const bool list = std::strchr(fields, '*') != nullptr;
	const bool countOk = list ? (given >= fixed && given - fixed <= BROKER_MAX_LIST)
							  : (given == fixed || (optional && given == 0));
	if (!countOk) {
		error = out.verb + ": " + std::to_string(given) + " fields where " +
				(list ? "at least " : "") + std::to_string(fixed) + (list ? " and at most " + std::to_string(fixed + BROKER_MAX_LIST) : "") +
				" belong";
		return false;
	}
	for (size_t i = 0; i < given; ++i) {
		// Tokens past the fixed letters belong to the list, whose entries are numbers.
		const char letter = i < fixed ? fields[i] : 'n';
		brokerField_s field;
		if (letter == 'n') {
			if (!ParseNumber(tokens[i + 2], field.number)) {
				error = out.verb + " field " + std::to_string(i + 1) + ": not an unsigned 64-bit decimal number";
				return false;
			}
		} else {
			field.isText = true;
			std::string why;
			if (!ParseText(tokens[i + 2], TextLimit(letter), field.text, why)) {
				error = out.verb + " field " + std::to_string(i + 1) + ": " + why;
				return false;
			}
		}
		out.fields.push_back(std::move(field));
	}
	return true;
}

brokerField_s BrokerNumber(uint64_t number) {
	brokerField_s field;
	field.number = number;
	return field;
}

brokerField_s BrokerText(std::string_view text) {
	brokerField_s field;
	field.isText = true;
	field.text = std::string(text);
	return field;
}

// Limits are the caller's duty: a text too long is written all the same and refused by the parser.
// Sequence 3, verb SET, number 7, text "key" and an empty text give "3 SET 7 6b6579 -" and a
// newline.
std::string WriteBrokerLine(const brokerLine_s& line) {
	static const char kHex[] = "0123456789abcdef";
	std::string out = line.isEvent ? std::string("*") : std::to_string(line.seq);
	out += ' ';
	out += line.verb;
	for (const brokerField_s& field : line.fields) {
		out += ' ';
		if (!field.isText) {
			out += std::to_string(field.number);
		} else if (field.text.empty()) {
			out += '-';
		} else {
			for (const char c : field.text) {
				// char may be signed, and a byte from 0x80 up would then shift to a negative index
				// into kHex.
				const auto byte = static_cast<unsigned char>(c);
				out += kHex[byte >> 4];
				out += kHex[byte & 15];
			}
		}
	}
	out += '\n';
	return out;
}

}
