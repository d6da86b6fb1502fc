/*
 * Keeps one process-wide pointer to the installed record, swapped and read atomically; Print looks
 * it up on each call.
 */
#include "framework/zoxFoundationImports.h"

#include "framework/zoxStr.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
constinit const zoxFoundationImports s_none = {};
std::atomic<const zoxFoundationImports*> s_imports{nullptr};
}

const zoxFoundationImports* zoxFoundation::SetImports(const zoxFoundationImports* imports) {
	return s_imports.exchange(imports);
}

const zoxFoundationImports& zoxFoundation::Imports() {
	const zoxFoundationImports* imports = s_imports.load();
	// Falling back to s_none lets callers test a field without checking for a record first.
	return imports ? *imports : s_none;
}

void zoxFoundation::Print(const char* fmt, ...) {
	char text[1024];
	va_list args;
	va_start(args, fmt);
	zoxStr::VSNPrintf(text, sizeof(text), fmt, args);
	va_end(args);
	if (const auto print = Imports().print) {
		print(text);
	} else {
		// Already formatted, so fputs, which interprets no percent signs.
		std::fputs(text, stderr);
	}
}
