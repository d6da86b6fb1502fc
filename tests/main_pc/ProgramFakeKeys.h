#pragma once
// Keys through the X test extension: the server makes and stamps the events
// as it does a keyboard's, and gives them to the window with the focus.
// Included last: the X headers define short macro names.
#include "main_pc/ProgramKeys.h"

#include <X11/extensions/XTest.h>

namespace programRun {

// Presses (down) or lets go of the key in the first window shown on the
// display, giving it the focus first; false when there is none yet.
inline bool FakeKey(const std::string& displayName, const char* key, bool down) {
	if (down) {
		PaceKeyPress();
	}
	bool sent = false;
	ForEachShownWindow(displayName, [&](::Display* x, ::Window, ::Window window) {
		int event = 0, error = 0, major = 0, minor = 0;
		if (sent || !XTestQueryExtension(x, &event, &error, &major, &minor)) {
			return;
		}
		XSetInputFocus(x, window, RevertToParent, CurrentTime);
		XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym(key)), down ? 1 : 0, CurrentTime);
		sent = true;
	});
	// The walk syncs before it returns: the server has stamped the release.
	if (!down) {
		NoteKeyRelease();
	}
	return sent;
}

// The key pressed and let go at once.
inline bool FakeTap(const std::string& displayName, const char* key) {
	const bool down = FakeKey(displayName, key, true);
	return FakeKey(displayName, key, false) && down;
}

// The key pressed, held for a quick tap's 40 ms and let go.
inline bool TapKey(const std::string& displayName, const char* key) {
	const bool down = FakeKey(displayName, key, true);
	std::this_thread::sleep_for(std::chrono::milliseconds(40));
	return FakeKey(displayName, key, false) && down;
}

// The real pointer moved onto (x, y) of the first window shown, as a mouse
// moves it, and button 1 clicked there when click; false when there is no
// window yet.
inline bool FakePointer(const std::string& displayName, int x, int y, bool click) {
	bool sent = false;
	ForEachShownWindow(displayName, [&](::Display* display, ::Window root, ::Window window) {
		int event = 0, error = 0, major = 0, minor = 0;
		if (sent || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
			return;
		}
		XSetInputFocus(display, window, RevertToParent, CurrentTime);
		int screenX = 0, screenY = 0;
		::Window child = 0;
		XTranslateCoordinates(display, window, root, x, y, &screenX, &screenY, &child);
		XTestFakeMotionEvent(display, DefaultScreen(display), screenX, screenY, CurrentTime);
		if (click) {
			XTestFakeButtonEvent(display, 1, 1, CurrentTime);
			XTestFakeButtonEvent(display, 1, 0, CurrentTime);
		}
		sent = true;
	});
	return sent;
}

}
