#pragma once
/*
  zoxPlatformConsole: the standard-output console that mirrors the in-game
  console's lines. On this platform standard output is always a real stream,
  so every query answers yes: the in-game console copies each stored line to
  Write, the application does not redirect standard output into a file, and
  Log prints texts unchanged. One static object implements it and is reached
  through zoxPlatform::cConsole.

  Threads: Write may be called from any thread that prints; the rest belong to
  the main thread.
*/
#include "framework/zoxStr.h"

#include <cstddef>

class zoxPlatformConsole {
public:
	virtual ~zoxPlatformConsole() = default;

	virtual void Init() = 0;
	// The in-game console echoes its lines to Write only when this answers true.
	virtual bool IsValid() = 0;
	virtual bool Check() = 0;
	// True when standard output needs no redirection and no stamping.
	virtual bool IsNative() = 0;
	virtual void Write(const char* text, size_t length) = 0;
	// Typed input; console input comes only from the window on this platform.
	virtual zoxStr GetInput() = 0;
};

namespace zoxPlatform {
extern zoxPlatformConsole* cConsole;
}
