#include "social/online/zoxOnlineStatsFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zoxOnline {

namespace {

bool IsNameChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
		   c == '.';
}

bool IsNameSpan(const char* text, size_t length) {
	if (length == 0 || length > static_cast<size_t>(MAX_STAT_NAME_LENGTH)) {
		return false;
	}
	for (size_t i = 0; i < length; ++i) {
		if (!IsNameChar(text[i])) {
			return false;
		}
	}
	return true;
}

// A decimal number in [minimum, maximum]: an optional "-" (only when minimum
// is negative) and 1 to 10 digits, nothing else.
bool ParseNumber(const char* text, size_t length, int64_t minimum, int64_t maximum, int64_t& value) {
	size_t i = 0;
	bool negative = false;
	if (length > 0 && text[0] == '-' && minimum < 0) {
		negative = true;
		i = 1;
	}
	if (i == length || length - i > 10) {
		return false;
	}
	int64_t number = 0;
	for (; i < length; ++i) {
		if (text[i] < '0' || text[i] > '9') {
			return false;
		}
		number = number * 10 + (text[i] - '0');
	}
	number = negative ? -number : number;
	if (number < minimum || number > maximum) {
		return false;
	}
	value = number;
	return true;
}

struct span_s {
	const char* text = nullptr;
	size_t length = 0;
};

}

bool IsStatName(const char* name) {
	return name && IsNameSpan(name, std::strlen(name));
}

namespace {

bool ParseRecords(const char* bytes, size_t length, statsFile_s& out, zoxStr& error) {
	if (length > MAX_STATS_FILE_SIZE) {
		error = zoxStr::Format("larger than %zu bytes", MAX_STATS_FILE_SIZE);
		return false;
	}
	size_t lineStart = 0;
	int32_t lineNumber = 0;
	while (lineStart < length) {
		++lineNumber;
		size_t lineEnd = lineStart;
		while (lineEnd < length && bytes[lineEnd] != '\n') {
			++lineEnd;
		}
		const size_t next = lineEnd + 1;
		if (lineEnd > lineStart && bytes[lineEnd - 1] == '\r') {
			--lineEnd;
		}
		if (lineEnd == lineStart) {
			lineStart = next;
			continue;
		}
		span_s fields[3];
		int32_t count = 0;
		size_t fieldStart = lineStart;
		for (size_t i = lineStart; i <= lineEnd; ++i) {
			if (i == lineEnd || bytes[i] == ' ') {
				if (i == fieldStart) {
					error = zoxStr::Format("line %d: field %d is empty", lineNumber, count + 1);
					return false;
				}
				if (count == 3) {
					error = zoxStr::Format("line %d: more than three fields", lineNumber);
					return false;
				}
				fields[count++] = {bytes + fieldStart, i - fieldStart};
				fieldStart = i + 1;
			}
		}
		if (count != 3) {
			error = zoxStr::Format("line %d: expected three fields", lineNumber);
			return false;
		}
		const span_s& kind = fields[0];
		const bool isStat = kind.length == 4 && std::memcmp(kind.text, "stat", 4) == 0;
		const bool isAchievement = kind.length == 3 && std::memcmp(kind.text, "ach", 3) == 0;
		if (!isStat && !isAchievement) {
			error = zoxStr::Format("line %d: kind is not \"stat\" or \"ach\"", lineNumber);
			return false;
		}
		if (!IsNameSpan(fields[1].text, fields[1].length)) {
			error = zoxStr::Format("line %d: name is empty, too long or holds other than letters, digits, _ - .",
				lineNumber);
			return false;
		}
		const zoxStr name(fields[1].text, fields[1].length);
		int64_t value = 0;
		if (isStat) {
			if (!ParseNumber(fields[2].text, fields[2].length, INT32_MIN, INT32_MAX, value)) {
				error = zoxStr::Format("line %d: value is not a 32-bit decimal number", lineNumber);
				return false;
			}
			if (!out.stats.emplace(name, static_cast<int32_t>(value)).second) {
				error = zoxStr::Format("line %d: name \"%s\" appears twice", lineNumber, name.c_str());
				return false;
			}
		} else {
			if (!ParseNumber(fields[2].text, fields[2].length, 0, UINT32_MAX, value)) {
				error = zoxStr::Format("line %d: time is not an unsigned 32-bit decimal number", lineNumber);
				return false;
			}
			if (!out.achievements.emplace(name, static_cast<uint32_t>(value)).second) {
				error = zoxStr::Format("line %d: key \"%s\" appears twice", lineNumber, name.c_str());
				return false;
			}
		}
		lineStart = next;
	}
	return true;
}

}

bool ParseStatsFile(const char* bytes, size_t length, statsFile_s& out, zoxStr& error) {
	out = statsFile_s();
	if (!ParseRecords(bytes, length, out, error)) {
		// All or nothing: a damaged file gives no records at all.
		out = statsFile_s();
		return false;
	}
	return true;
}

zoxStr WriteStatsFile(const statsFile_s& file) {
	zoxStr text;
	for (const auto& [name, value] : file.stats) {
		text += zoxStr::Format("stat %s %d\n", name.c_str(), value);
	}
	for (const auto& [key, time] : file.achievements) {
		text += zoxStr::Format("ach %s %u\n", key.c_str(), time);
	}
	return text;
}

}
