/*
 * Formats each printf-style report into one fixed stack buffer, then hands the finished text to
 * the application as a plain line or a warning.
 */
#include "network/zoxNetworkPrint.h"

#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>

namespace {

void Report(bool warning, const char* fmt, va_list args) {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	char text[2048];
	std::vsnprintf(text, sizeof(text), fmt, args);
	if (warning) {
		// Passed through "%s" so that a percent sign in the finished text is not read as a format
		// again.
		app->Warning("%s", text);
	} else {
		app->Printf("%s", text);
	}
}

}

namespace zoxNetworkPrint {

void Print(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	Report(false, fmt, args);
	va_end(args);
}

void Warn(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	Report(true, fmt, args);
	va_end(args);
}

}
