#pragma once
// The application the fuzz targets run under: prints nothing, and turns the
// engine's fatal error into an exception the target catches, so a refused
// input ends that input only.
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>

struct fuzzError_s {};

class FuzzApp : public zoxPlatformApp {
public:
	void LowLevelPrint(const char*) override {}
	[[noreturn]] void Error(const char* fmt, ...) override {
		// Formatting touches every argument the message carries.
		char text[1024];
		va_list args;
		va_start(args, fmt);
		std::vsnprintf(text, sizeof(text), fmt, args);
		va_end(args);
		throw fuzzError_s{};
	}
};
