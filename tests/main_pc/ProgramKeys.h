#pragma once
// Keys pressed in the program's window the way the X server hands them on.
// Included last: the X headers define short macro names.
#include "main_pc/ProgramRun.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace programRun {

// Hands each window shown on the display to send(x, root, window); false when
// there is none yet.
template <typename send_t>
bool ForEachShownWindow(const std::string& displayName, send_t send) {
	::Display* x = XOpenDisplay(displayName.c_str());
	if (!x) {
		return false;
	}
	::Window root = DefaultRootWindow(x);
	::Window rootReturn = 0;
	::Window parent = 0;
	::Window* children = nullptr;
	unsigned count = 0;
	bool shown = false;
	if (XQueryTree(x, root, &rootReturn, &parent, &children, &count) != 0) {
		for (unsigned i = 0; i < count; ++i) {
			XWindowAttributes attributes;
			if (XGetWindowAttributes(x, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
				continue;
			}
			send(x, root, children[i]);
			shown = true;
		}
	}
	if (children) {
		XFree(children);
	}
	XSync(x, 0);
	XCloseDisplay(x);
	return shown;
}

// One key event for a window, as the server would hand it on.
inline void SendKeyEvent(::Display* x, ::Window root, ::Window window, const char* key, bool down) {
	XKeyEvent event{};
	event.display = x;
	event.window = window;
	event.root = root;
	event.time = CurrentTime;
	event.same_screen = 1;
	event.keycode = XKeysymToKeycode(x, XStringToKeysym(key));
	event.type = down ? KeyPress : KeyRelease;
	XSendEvent(x, window, 1, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
}

// Presses and releases each key (X key names, "F5") in every window shown
// on the display; false when there is none yet.
inline bool PressKeys(const std::string& displayName, const std::vector<const char*>& keys) {
	return ForEachShownWindow(displayName, [&](::Display* x, ::Window root, ::Window window) {
		XSetInputFocus(x, window, RevertToParent, CurrentTime);
		for (const char* key : keys) {
			SendKeyEvent(x, root, window, key, true);
			SendKeyEvent(x, root, window, key, false);
		}
	});
}

// Presses (down) or releases one key in every window shown on the display.
inline void SendKey(const std::string& displayName, const char* key, bool down) {
	ForEachShownWindow(displayName,
		[&](::Display* x, ::Window root, ::Window window) { SendKeyEvent(x, root, window, key, down); });
}

// Presses the key every 300 ms until the program's output holds text; false
// when a minute passes first.
inline bool PressUntil(const fs::path& folder, const std::string& displayName, const char* key, const std::string& text) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (ReadFile(folder / "stdout.capture").find(text) == std::string::npos &&
		std::chrono::steady_clock::now() < deadline) {
		PressKeys(displayName, {key});
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
	}
	return ReadFile(folder / "stdout.capture").find(text) != std::string::npos;
}

// The name the next screenshot in folder will take. Presses queued while a
// shot was awaited may have taken more than one: the first shot after a
// change is looked for by this name, after those presses have landed.
inline std::string NextShotName(const fs::path& folder) {
	std::this_thread::sleep_for(std::chrono::milliseconds(1000));
	for (int n = 0;; ++n) {
		char name[32];
		std::snprintf(name, sizeof(name), "shot%03d.png", n);
		if (!fs::exists(folder / name)) {
			return name;
		}
	}
}

}
