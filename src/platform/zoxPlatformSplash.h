#pragma once
/*
  zoxPlatformSplash: the start-up splash window, a borderless picture shown
  while the engine's services start. A missing picture shows nothing and
  start-up goes on. One static object implements it and is reached through
  zoxPlatform::cSplash.

  Threads: main thread only.
*/

class zoxPlatformSplash {
public:
	virtual ~zoxPlatformSplash() = default;

	virtual void Show() = 0;
	virtual void Hide() = 0;
	// A splash window exists.
	virtual bool IsVisible() = 0;
};

namespace zoxPlatform {
extern zoxPlatformSplash* cSplash;
}
