#pragma once
// A fake platform app that keeps warnings apart from ordinary output, for
// tests of what is a warning and what is news.
#include "support/FakePlatformApp.h"

#include <cstdarg>
#include <cstdio>
#include <string>

class WarningRecordingApp : public FakePlatformApp {
public:
	std::string warned;
	void WarningVA(const char* fmt, va_list args) override {
		char text[2048];
		std::vsnprintf(text, sizeof(text), fmt, args);
		warned += text;
	}
};
