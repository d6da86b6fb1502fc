#pragma once
// Keys pressed in the program's window the way the X server hands them on.
// Included last: the X headers define short macro names.
#include "main_pc/ProgramRun.h"

#include <X11/Xlib.h>

#include <atomic>
#include <climits>
#include <cstdio>

namespace programRun {

// SDL takes a release followed within 2 ms (by the events' stamps) by a
// press of the same key for the keyboard's own repeat: it drops the release
// and reports the press as a repeat, which the game passes over as a key
// still held. No hand is that quick, but a test that taps a key again as
// soon as the program answered the last tap is. So a press sent from here
// waits until KEY_GAP_MS after the last release, and the events sent
// straight to a window carry the clock's milliseconds as the server's do
// (stamped 0, every release and press would look simultaneous).
constexpr int64_t KEY_GAP_MS = 10;

inline int64_t KeyClockMs() {
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

inline std::atomic<int64_t>& LastKeyRelease() {
	static std::atomic<int64_t> s_lastRelease{INT64_MIN / 2};
	return s_lastRelease;
}

// Waits until a press may follow the last release sent.
inline void PaceKeyPress() {
	while (KeyClockMs() < LastKeyRelease().load() + KEY_GAP_MS) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

// After a release has reached the server.
inline void NoteKeyRelease() {
	LastKeyRelease().store(KeyClockMs());
}

// While it lives, X errors are passed over instead of ending the process: the
// program's window may close between the listing of the windows and a
// question or an event sent to it (the program quitting), and Xlib's own
// handler would end the test there.
class scopedXErrors_t {
public:
	scopedXErrors_t() : m_previous(XSetErrorHandler(&Ignore)) {}
	~scopedXErrors_t() { XSetErrorHandler(m_previous); }
	scopedXErrors_t(const scopedXErrors_t&) = delete;
	scopedXErrors_t& operator=(const scopedXErrors_t&) = delete;

private:
	static int Ignore(::Display*, XErrorEvent*) { return 0; }
	XErrorHandler m_previous;
};

// Hands each window shown on the display to send(x, root, window); false when
// there is none yet. A window that closes meanwhile is passed over.
template <typename send_t>
bool ForEachShownWindow(const std::string& displayName, send_t send) {
	// Until the connection is closed: errors arrive as late as its last sync.
	scopedXErrors_t errors;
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
	if (down) {
		PaceKeyPress();
	}
	XKeyEvent event{};
	event.display = x;
	event.window = window;
	event.root = root;
	// The wire carries 32 bits of it.
	event.time = static_cast<::Time>(static_cast<uint32_t>(KeyClockMs()));
	event.same_screen = 1;
	event.keycode = XKeysymToKeycode(x, XStringToKeysym(key));
	event.type = down ? KeyPress : KeyRelease;
	XSendEvent(x, window, 1, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
	if (!down) {
		NoteKeyRelease();
	}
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

// How often text occurs in the program's output so far.
inline size_t TimesSaid(const fs::path& folder, const std::string& text) {
	const std::string output = ReadFile(folder / "stdout.capture");
	size_t count = 0;
	for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
		++count;
	}
	return count;
}

// Waits up to seconds for the output to hold text more than times times.
inline bool WaitUntilSaidMore(const fs::path& folder, const std::string& text, size_t times,
	int seconds = kWaitSeconds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (TimesSaid(folder, text) <= times) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

// Two keys a test that presses keys binds to settings (kAnswerKeys in its
// autoexec): the program prints a setting's value when its name is run, so
// each press of one is answered in the output, after every key pressed
// before it.
inline const std::string kAnswerKeys = "bind f1 v_width\nbind f2 v_height\n";

// Waits until the program has taken every key pressed so far. Keys pressed
// before its window takes them are lost: the first answer key is pressed
// until it is answered, then the second once, behind any of the first still
// queued. rounds more answers of the second each take at least one more
// frame, for what a command only asks of the next frame (a screenshot).
inline bool TakeKeys(const fs::path& folder, const std::string& displayName, int rounds = 0) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	const size_t widths = TimesSaid(folder, "v_width: ");
	while (TimesSaid(folder, "v_width: ") == widths) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		PressKeys(displayName, {"F1"});
		// Each press is looked for a while before the next, so that few queue up.
		for (int look = 0; look < 15 && TimesSaid(folder, "v_width: ") == widths; ++look) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}
	for (int round = 0; round <= rounds; ++round) {
		const size_t heights = TimesSaid(folder, "v_height: ");
		if (!PressKeys(displayName, {"F2"}) || !WaitUntilSaidMore(folder, "v_height: ", heights)) {
			return false;
		}
	}
	return true;
}

// Presses the key once, after every key before it has been taken, and waits
// for the output to say text once more; for a command that must run once.
inline bool PressOnce(const fs::path& folder, const std::string& displayName, const char* key, const std::string& text) {
	if (!TakeKeys(folder, displayName)) {
		return false;
	}
	const size_t before = TimesSaid(folder, text);
	return PressKeys(displayName, {key}) && WaitUntilSaidMore(folder, text, before);
}

// Presses the key, then waits until the program has taken it and run at
// least one more frame (a tick) after it.
inline bool PressAndSettle(const fs::path& folder, const std::string& displayName, const char* key) {
	return PressKeys(displayName, {key}) && TakeKeys(folder, displayName, 1);
}

// What became of the keys pressed so far, as the answer keys tell it.
enum class keysTaken_e {
	SAID,         // the output holds the text waited for
	TAKEN_UNSAID, // every key was taken and a tick ran after them without it
	TIMED_OUT,    // neither within the wait
};

// Waits until said() holds (what the output says), or until the program
// has taken every key pressed so far and ticked once more without it: the
// first answer key is pressed (again while unanswered: it only answers)
// until it is answered, then the second once, which the program takes a
// tick later. Only the answer keys are pressed.
template <typename said_t>
keysTaken_e SaidOrTaken(const fs::path& folder, const std::string& displayName, said_t said,
	std::chrono::steady_clock::time_point deadline) {
	const size_t widths = TimesSaid(folder, "v_width: ");
	while (TimesSaid(folder, "v_width: ") == widths) {
		if (said()) {
			return keysTaken_e::SAID;
		}
		if (std::chrono::steady_clock::now() > deadline) {
			return keysTaken_e::TIMED_OUT;
		}
		PressKeys(displayName, {"F1"});
		for (int look = 0; look < 15 && TimesSaid(folder, "v_width: ") == widths && !said(); ++look) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}
	const size_t heights = TimesSaid(folder, "v_height: ");
	if (!said()) {
		PressKeys(displayName, {"F2"});
	}
	while (!said() && TimesSaid(folder, "v_height: ") == heights) {
		if (std::chrono::steady_clock::now() > deadline) {
			return keysTaken_e::TIMED_OUT;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return said() ? keysTaken_e::SAID : keysTaken_e::TAKEN_UNSAID;
}

// Presses the key until said() holds; false when kWaitSeconds pass first.
// For a command that may have to run again (it answers only once the game is
// ready) and answers in the tick that runs it (a command's own line): the
// key is pressed again only once the program has taken the last press and
// ticked after it without the answer (SaidOrTaken), never while a press may
// still be on its way. A loaded machine takes seconds over a tick: a press
// repeated on the clock reached the program twice, and the second started
// what the first had opened. Needs the answer keys (kAnswerKeys) and no other
// command on them, so not over a menu screen, which runs no bound key: there
// a key is pressed once (PressAndWait) once the screen says it is open.
template <typename said_t>
bool PressUntilSaid(const fs::path& folder, const std::string& displayName, const char* key, said_t said) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (!said()) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		// No window yet: nothing was sent.
		if (!PressKeys(displayName, {key})) {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			continue;
		}
		if (SaidOrTaken(folder, displayName, said, deadline) == keysTaken_e::TIMED_OUT) {
			return false;
		}
	}
	return true;
}

// Presses the key until the output holds text times times, as PressUntilSaid.
inline bool PressUntil(const fs::path& folder, const std::string& displayName, const char* key, const std::string& text,
	size_t times = 1) {
	return PressUntilSaid(folder, displayName, key, [&] { return TimesSaid(folder, text) >= times; });
}

// Presses the key once, now, and waits for the output to say text once more
// than before the press; for a screen that takes the key as it stands (a menu
// screen said to be open, which takes no answer key) and must take it once.
inline bool PressAndWait(const fs::path& folder, const std::string& displayName, const char* key,
	const std::string& text, int seconds = kWaitSeconds) {
	const size_t before = TimesSaid(folder, text);
	return PressKeys(displayName, {key}) && WaitUntilSaidMore(folder, text, before, seconds);
}

// The sign-in screen's prompt, said the first time it is drawn: from that
// tick on a press of enter signs the player in.
inline const std::string kSignInPrompt = "zoxMorvaneSignIn: the prompt shows after ";

// Past the sign-in screen: enter pressed once its prompt shows and the
// program takes keys (PressOnce: needs kAnswerKeys), then the title screen
// waited for. Once, never again: the screen fades out for ticks after the
// press, and a press that comes after it is the title screen's, which keeps
// it and chooses a disc with it.
inline bool SignIn(const fs::path& folder, const std::string& displayName) {
	return WaitForText(folder / "stdout.capture", kSignInPrompt, kWaitSeconds) &&
		PressOnce(folder, displayName, "Return", "Game state: title screen\n");
}

// From the sign-in screen to the level select, as a player goes: signed in,
// then start game, single player, normal on the title's discs, each pressed
// once (the discs keep a key that comes in a flight for its end), until the
// list says listed. Needs developer 1 and kAnswerKeys.
inline bool ReachTheLevelSelect(const fs::path& folder, const std::string& displayName,
	const std::string& listed = "Level select lists ") {
	if (!WaitForText(folder / "stdout.capture", kSignInPrompt, kWaitSeconds) || !SignIn(folder, displayName) ||
		!WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) {
		return false;
	}
	for (int disc = 0; disc < 3; ++disc) {
		if (!PressAndWait(folder, displayName, "Return", "Title disc chosen at tick ")) {
			return false;
		}
	}
	return WaitForText(folder / "stdout.capture", listed, kWaitSeconds);
}

// The level lit in the list started from its description.
inline bool StartTheLitLevel(const fs::path& folder, const std::string& displayName) {
	return PressAndWait(folder, displayName, "Return", "Menu opened: zoxUILevelDescriptionInstance") &&
		PressAndWait(folder, displayName, "Return", "Game state: change level\n");
}

// The name the next screenshot in folder will take.
inline std::string NextShotName(const fs::path& folder) {
	for (int n = 0;; ++n) {
		char name[32];
		std::snprintf(name, sizeof(name), "shot%03d.png", n);
		if (!fs::exists(folder / name)) {
			return name;
		}
	}
}

// Takes a picture with the key bound to "screenshot" once every key pressed
// before has been taken and every picture asked for before is written: the
// picture shows what those keys did. Its file's name in base; empty when none
// was written.
// What the play loop says (with developer 1) once a level's fade-in has
// cleared the picture.
inline const std::string kFadedIn = "zoxPlayLoop: the level has faded in\n";

inline std::string TakeShot(const fs::path& folder, const std::string& displayName, const char* key, const fs::path& base) {
	if (!TakeKeys(folder, displayName, 2)) {
		return "";
	}
	const std::string name = NextShotName(base);
	const std::string saved = "Saved Screenshot " + (base / name).string();
	if (!PressKeys(displayName, {key}) || !WaitUntilSaidMore(folder, saved, 0)) {
		return "";
	}
	return name;
}

}
