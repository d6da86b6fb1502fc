/*
 * Puts a bitmap on screen during startup and takes it down again. Show gives up without a message
 * at the first step that fails. The window pointer marks the splash as up: Show returns early
 * while it is set, Hide while it is null.
 */
#include "platform/sdl/zoxPlatformSplashSDL.h"

#include <SDL.h>

namespace {
constinit zoxPlatformSplashSDL g_cSplashSDL;
}

zoxPlatformSplash* zoxPlatform::cSplash = &g_cSplashSDL;

// Only the pointer is kept, so the caller's string must outlive the last Show.
zoxPlatformSplashSDL::zoxPlatformSplashSDL(const char* resourceFolder) : m_pszResourceFolder(resourceFolder) {}

zoxPlatformSplashSDL::~zoxPlatformSplashSDL() {
	Hide();
}

zoxStr zoxPlatformSplashSDL::ResourceFolder() const {
	if (m_pszResourceFolder) {
		return zoxStr(m_pszResourceFolder);
	}
	char* basePath = SDL_GetBasePath();
	if (!basePath) {
		return zoxStr();
	}
	zoxStr folder(basePath);
	SDL_free(basePath);
	return folder;
}

void zoxPlatformSplashSDL::Show() {
	if (m_pWindow) {
		return;
	}
	const zoxStr folder = ResourceFolder();
	if (folder.IsEmpty()) {
		return;
	}
	// Joined without a separator: "data" would give "datasplash/splash.bmp", so the folder must
	// end in a slash, as SDL's base path does.
	zoxStr path = folder + "splash/splash.bmp";
	path.NormalizeSlashes();

	SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
	if (!loaded) {
		return;
	}
	m_pWindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), loaded->w,
		loaded->h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
	if (!m_pWindow) {
		SDL_FreeSurface(loaded);
		return;
	}
	m_pWindowSurface = SDL_GetWindowSurface(m_pWindow);
	if (m_pWindowSurface) {
		m_pPicture = SDL_ConvertSurface(loaded, m_pWindowSurface->format, 0);
	}
	SDL_FreeSurface(loaded);
	// A missing window surface skips the conversion, so it ends here too.
	if (!m_pPicture) {
		// Nothing could be drawn; an empty frame on the desktop helps nobody.
		Hide();
		return;
	}
	SDL_BlitScaled(m_pPicture, nullptr, m_pWindowSurface, nullptr);
	SDL_UpdateWindowSurface(m_pWindow);
}

void zoxPlatformSplashSDL::Hide() {
	if (!m_pWindow) {
		return;
	}
	if (m_pPicture) {
		SDL_FreeSurface(m_pPicture);
		m_pPicture = nullptr;
	}
	// The window surface belongs to the window.
	m_pWindowSurface = nullptr;
	SDL_DestroyWindow(m_pWindow);
	m_pWindow = nullptr;
}
