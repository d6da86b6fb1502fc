/*
 * Formats printf-style text completely in memory, in a stack buffer or, when it does not fit, a
 * heap buffer, then passes it to Write in one call.
 */
#include "framework/zoxFileHandle.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {
// Most lines fit here; longer ones get a heap buffer of their own size.
constexpr size_t kHandlePrintfBuffer = 2048;
}

bool zoxFileHandle::WriteFormattedVA(const char* fmt, va_list args) {
	char local[kHandlePrintfBuffer];
	va_list retry;
	// The first vsnprintf uses up args, so a second pass needs this copy.
	va_copy(retry, args);
	const int needed = std::vsnprintf(local, sizeof(local), fmt, args);
	if (needed < 0) {
		va_end(retry);
		return false;
	}
	if (static_cast<size_t>(needed) < sizeof(local)) {
		va_end(retry);
		return Write(local, needed);
	}
	std::unique_ptr<char[]> large(new (std::nothrow) char[static_cast<size_t>(needed) + 1]);
	if (!large) {
		va_end(retry);
		return false;
	}
	std::vsnprintf(large.get(), static_cast<size_t>(needed) + 1, fmt, retry);
	va_end(retry);
	return Write(large.get(), needed);
}
