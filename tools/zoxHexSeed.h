#pragma once
// The text form of a fuzz seed: its bytes as hex digits, 32 bytes a line,
// with comment lines starting with '#'. Seeds are committed in this form so
// that no binary file is; hexseeds turns them back into bytes at build time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoxHexSeed {

constexpr size_t BYTES_PER_LINE = 32;

struct decoded_s {
	std::vector<uint8_t> bytes;
	std::string error; // empty when the text read cleanly
};

namespace detail {
inline int DigitValue(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}
}

// Reads the text form. Blank lines and lines starting with '#' carry no
// bytes; every other line is whole bytes (an even count of hex digits), so a
// digit lost in an edit is caught on its own line rather than shifting every
// byte after it. A carriage return before the line break is allowed.
inline decoded_s Decode(std::string_view text) {
	decoded_s result;
	size_t lineNumber = 0;
	size_t lineStart = 0;
	while (lineStart < text.size()) {
		++lineNumber;
		size_t lineEnd = text.find('\n', lineStart);
		if (lineEnd == std::string_view::npos) {
			lineEnd = text.size();
		}
		std::string_view line = text.substr(lineStart, lineEnd - lineStart);
		lineStart = lineEnd + 1;
		if (!line.empty() && line.back() == '\r') {
			line.remove_suffix(1);
		}
		if (line.empty() || line.front() == '#') {
			continue;
		}
		if (line.size() % 2 != 0) {
			result.bytes.clear();
			result.error = "line " + std::to_string(lineNumber) + ": an odd number of hex digits";
			return result;
		}
		for (size_t i = 0; i < line.size(); i += 2) {
			const int high = detail::DigitValue(line[i]);
			const int low = detail::DigitValue(line[i + 1]);
			if (high < 0 || low < 0) {
				const char bad = high < 0 ? line[i] : line[i + 1];
				result.bytes.clear();
				result.error = "line " + std::to_string(lineNumber) + ", column " +
					std::to_string(i + (high < 0 ? 1 : 2)) + ": '" + std::string(1, bad) + "' is not a hex digit";
				return result;
			}
			result.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
		}
	}
	return result;
}

// Whether bytes are text a reviewer can read: UTF-8 without control bytes
// other than tab, line feed and carriage return. A seed that is not must be
// committed in the text form.
inline bool IsText(std::string_view bytes) {
	size_t i = 0;
	while (i < bytes.size()) {
		const auto byte = static_cast<uint8_t>(bytes[i]);
		if (byte < 0x80) {
			if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f) {
				return false;
			}
			++i;
			continue;
		}
		// The lead byte says how many continuation bytes follow; a lone
		// continuation or a sequence cut short is not text.
		size_t follow = 0;
		if (byte >= 0xc2 && byte <= 0xdf) {
			follow = 1;
		} else if (byte >= 0xe0 && byte <= 0xef) {
			follow = 2;
		} else if (byte >= 0xf0 && byte <= 0xf4) {
			follow = 3;
		} else {
			return false;
		}
		if (i + follow >= bytes.size()) {
			return false;
		}
		for (size_t k = 1; k <= follow; ++k) {
			if ((static_cast<uint8_t>(bytes[i + k]) & 0xc0) != 0x80) {
				return false;
			}
		}
		i += follow + 1;
	}
	return true;
}

// Writes bytes in the text form, lowercase, with comment (if any) as the
// first line: what Decode reads back.
inline std::string Encode(const std::vector<uint8_t>& bytes, std::string_view comment = {}) {
	static constexpr char kDigits[] = "0123456789abcdef";
	std::string text;
	if (!comment.empty()) {
		text += "# ";
		text += comment;
		text += '\n';
	}
	for (size_t i = 0; i < bytes.size(); ++i) {
		text += kDigits[bytes[i] >> 4];
		text += kDigits[bytes[i] & 15];
		if ((i + 1) % BYTES_PER_LINE == 0 || i + 1 == bytes.size()) {
			text += '\n';
		}
	}
	return text;
}

}
