#pragma once
/*
  zoxPlatformSplashSDL: the splash window over SDL. Show loads
  "splash/splash.bmp" from the program's resource folder (SDL's base path),
  opens a borderless window of exactly the picture's size centred on the first
  display, and draws the picture into the window's surface. One static object,
  reached through zoxPlatform::cSplash.

  Threads: main thread only (every call touches SDL's video).
*/
#include "platform/zoxPlatformSplash.h"

#include "framework/zoxStr.h"

struct SDL_Window;
struct SDL_Surface;

class zoxPlatformSplashSDL : public zoxPlatformSplash {
public:
	constexpr zoxPlatformSplashSDL() = default;
	// Looks for the picture under resourceFolder instead of SDL's base path.
	explicit zoxPlatformSplashSDL(const char* resourceFolder);
	~zoxPlatformSplashSDL() override;

	void Show() override;
	void Hide() override;
	bool IsVisible() override { return m_pWindow != nullptr; }

	SDL_Window* Window() const { return m_pWindow; }

private:
	zoxStr ResourceFolder() const;

	SDL_Window* m_pWindow = nullptr;
	SDL_Surface* m_pWindowSurface = nullptr;
	SDL_Surface* m_pPicture = nullptr;
	const char* m_pszResourceFolder = nullptr;
};
