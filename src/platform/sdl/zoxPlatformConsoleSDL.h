#pragma once
/*
  zoxPlatformConsoleSDL: standard output as the platform console. One static
  object, reached through zoxPlatform::cConsole.
*/
#include "platform/zoxPlatformConsole.h"

class zoxPlatformConsoleSDL : public zoxPlatformConsole {
public:
	constexpr zoxPlatformConsoleSDL() = default;

	void Init() override {}
	bool IsValid() override { return true; }
	bool Check() override { return true; }
	bool IsNative() override { return true; }
	// Writes the bytes to standard output and flushes it.
	void Write(const char* text, size_t length) override;
	zoxStr GetInput() override { return zoxStr(); }
};
