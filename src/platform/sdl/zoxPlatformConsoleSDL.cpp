/*
 * Hands console text to C stdio by length, so embedded zero bytes pass through.
 */
#include "platform/sdl/zoxPlatformConsoleSDL.h"

#include <cstdio>

namespace {
constinit zoxPlatformConsoleSDL g_cConsoleSDL;
}

zoxPlatformConsole* zoxPlatform::cConsole = &g_cConsoleSDL;

void zoxPlatformConsoleSDL::Write(const char* text, size_t length) {
	if (text && length > 0) {
		std::fwrite(text, 1, length, stdout);
	}
	// Null or empty text still gets here and flushes earlier output.
	std::fflush(stdout);
}
