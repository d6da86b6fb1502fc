/*
 * Drives the SDL input service from outside and compares what it queues, calls or switches with
 * tables of expected results. Hand-built SDL events go straight into GetEvent, while virtual
 * joysticks and raised signals are picked up by PollInput; queued results are then taken out with
 * Drain. Window focus is scripted through ScriptedInput, except that the grab tests also need a
 * real focused window, because SDL itself looks at it. The hooks are plain functions, so what they
 * record lands in globals that are reset before use. SDL's own state and the service's static
 * state outlive a test, which is why fixtures and tests put them back.
 */
#include "platform/sdl/zoxPlatformInputSDL.h"

#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both bits matter: the focus table below expects a shown window without focus, and a focused
// window that isn't shown, to count as unfocused.
constexpr uint32_t kFocused = SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS;

// The service with the window manager's answer scripted: Xvfb has none, so a
// real window never gets the focus there.
class ScriptedInput : public zoxPlatformInputSDL {
public:
	// A test that changes this then calls UpdateFocus, sends a window event or polls, so that the
	// service reads the flags again before anything is checked.
	uint32_t windowFlags = kFocused;

protected:
	uint32_t ReadWindowFlags() override { return windowFlags; }
};

// Empties the queue as it reads: FetchEvent returns false once nothing is left. A second call
// therefore returns just what was queued since the first, and some tests call it purely to throw
// away start-up events.
std::vector<inputEvent_s> Drain(zoxPlatformInput& input) {
	std::vector<inputEvent_s> events;
	inputEvent_s event;
	while (input.FetchEvent(event)) {
		events.push_back(event);
	}
	return events;
}

// Builds the text for failure messages. A press of the letter a, with type 0, code 97 and no slot,
// reads "{0 97 0 0 0 slot -1} ".
std::string Describe(const std::vector<inputEvent_s>& events) {
	std::string text;
	for (const inputEvent_s& e : events) {
		text += "{" + std::to_string(e.type) + " " + std::to_string(e.data1) + " " + std::to_string(e.data2) + " " +
			std::to_string(e.data3) + " " + std::to_string(e.data4) + " slot " + std::to_string(e.slot) + "} ";
	}
	return text.empty() ? "no events" : text;
}

// ---------------------------------------------------------------------------
// Translation tables

TEST(PlatformInputSDLTranslate, KeysMapToEngineCodes) {
	// The symbol is what the layout prints and the scancode is the physical key, and both are
	// needed to pick a code. SDLK_q on the A key gives 113, so the symbol wins there, but a caret
	// on the key left of 1 still gives 96. The extra backslash key gives 60 when it prints
	// less-than and falls back to 305 for a section sign. A code of 0 means the key has no engine
	// code.
	struct case_s {
		const char* what;
		int32_t symbol;
		int32_t scancode;
		int32_t code;
	};
	const case_s cases[] = {
		{"letter a", SDLK_a, SDL_SCANCODE_A, 97},
		{"letter z", SDLK_z, SDL_SCANCODE_Z, 122},
		{"digit 0", SDLK_0, SDL_SCANCODE_0, 48},
		{"digit 9", SDLK_9, SDL_SCANCODE_9, 57},
		{"letter on another layout's key", SDLK_q, SDL_SCANCODE_A, 113},
		{"key left of 1", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 96},
		{"key left of 1 printing a caret", SDLK_CARET, SDL_SCANCODE_GRAVE, 96},
		{"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
		{"tab", SDLK_TAB, SDL_SCANCODE_TAB, 9},
		{"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
		{"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
		{"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
		{"quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 39},
		{"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 44},
		{"slash", SDLK_SLASH, SDL_SCANCODE_SLASH, 47},
		{"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 59},
		{"at", SDLK_AT, SDL_SCANCODE_2, 64},
		{"left bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 91},
		{"underscore", SDLK_UNDERSCORE, SDL_SCANCODE_MINUS, 95},
		{"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 275},
		{"left ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, 299},
		{"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 300},
		{"left alt", SDLK_LALT, SDL_SCANCODE_LALT, 301},
		{"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 302},
		{"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 303},
		{"right alt", SDLK_RALT, SDL_SCANCODE_RALT, 304},
		{"caps lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 256},
		{"f1", SDLK_F1, SDL_SCANCODE_F1, 257},
		{"f12", SDLK_F12, SDL_SCANCODE_F12, 268},
		{"print screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 269},
		{"scroll lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, 270},
		{"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 271},
		{"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 272},
		{"home", SDLK_HOME, SDL_SCANCODE_HOME, 273},
		{"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 274},
		{"end", SDLK_END, SDL_SCANCODE_END, 276},
		{"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 277},
		{"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 278},
		{"left", SDLK_LEFT, SDL_SCANCODE_LEFT, 279},
		{"down", SDLK_DOWN, SDL_SCANCODE_DOWN, 280},
		{"up", SDLK_UP, SDL_SCANCODE_UP, 281},
		{"num lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 282},
		{"keypad divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 283},
		{"keypad multiply", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 284},
		{"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 285},
		{"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 286},
		{"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 287},
		{"keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, 288},
		{"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, 292},
		{"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, 296},
		{"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 297},
		{"keypad period", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 298},
		{"extra backslash key printing a section sign", 0xA7, SDL_SCANCODE_NONUSBACKSLASH, 305},
		{"extra backslash key printing less-than", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 60},
		{"non-US hash printing an acute accent", 0xB4, SDL_SCANCODE_NONUSHASH, 306},
		{"non-US hash printing a hash", SDLK_HASH, SDL_SCANCODE_NONUSHASH, 35},
		{"left command key", SDLK_LGUI, SDL_SCANCODE_LGUI, 0},
		{"right command key", SDLK_RGUI, SDL_SCANCODE_RGUI, 0},
		{"f13", SDLK_F13, SDL_SCANCODE_F13, 0},
		{"accented letter", 0xE9, SDL_SCANCODE_2, 0},
	};
	ScriptedInput input;
	for (const case_s& c : cases) {
		// The static table and the virtual call are both checked with the same row, so the two
		// can't drift apart.
		EXPECT_EQ(zoxPlatformInputSDL::TranslateKey(c.symbol, c.scancode), c.code) << c.what;
		EXPECT_EQ(input.TranslateKeyboard(c.symbol, c.scancode), c.code) << c.what << " through the service";
	}
}

// SDL numbers its first side button 4, but engine buttons 4 and 5 stand for wheel steps, as the
// wheel test below shows. The side buttons therefore move up to 6 and 7, and numbers outside SDL's
// five buttons give 0.
TEST(PlatformInputSDLTranslate, MouseButtonsSkipTheWheelNumbers) {
	struct case_s {
		int32_t sdlButton;
		int32_t engineButton;
	};
	const case_s cases[] = {
		{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_RIGHT, 3}, {SDL_BUTTON_X1, 6}, {SDL_BUTTON_X2, 7},
		{0, 0}, {6, 0}, {8, 0},
	};
	ScriptedInput input;
	for (const case_s& c : cases) {
		EXPECT_EQ(input.TranslateMouse(c.sdlButton), c.engineButton) << "SDL button " << c.sdlButton;
	}
}

TEST(PlatformInputSDLTranslate, ModifiersComeFromTheKeyboardState) {
	struct case_s {
		const char* what;
		SDL_Keymod mod;
		bool shift;
		bool ctrl;
		bool alt;
		bool caps;
		// Expected from NumlockOn, which answers true while KMOD_NUM is clear: both rows that
		// carry KMOD_NUM hold false here.
		bool keypadTypes;
	};
	// The command key counts as ctrl, and left and right variants of a modifier give the same
	// answer. The last row combines three bits to show that they are read independently of each
	// other.
	const case_s cases[] = {
		{"nothing held", KMOD_NONE, false, false, false, false, true},
		{"left shift", KMOD_LSHIFT, true, false, false, false, true},
		{"right shift", KMOD_RSHIFT, true, false, false, false, true},
		{"left ctrl", KMOD_LCTRL, false, true, false, false, true},
		{"right ctrl", KMOD_RCTRL, false, true, false, false, true},
		{"command key", KMOD_LGUI, false, true, false, false, true},
		{"left alt", KMOD_LALT, false, false, true, false, true},
		{"right alt", KMOD_RALT, false, false, true, false, true},
		{"caps lock", KMOD_CAPS, false, false, false, true, true},
		{"num lock", KMOD_NUM, false, false, false, false, false},
		{"shift and alt with num lock",
			static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RALT | KMOD_NUM), true, false, true, false, false},
	};
	ScriptedInput input;
	// SDL keeps one modifier state for the whole process, so it is saved here and put back after
	// the loop; otherwise the last row's shift and alt would still be held in later tests.
	const SDL_Keymod saved = SDL_GetModState();
	for (const case_s& c : cases) {
		SDL_SetModState(c.mod);
		// The key handed in does not matter to this back end.
		EXPECT_EQ(input.IsShiftDown(97), c.shift) << c.what;
		// 300 is the engine code of left shift and 299 that of left ctrl, so the ctrl and alt
		// queries are handed a key other than the one they ask about.
		EXPECT_EQ(input.IsCtrlDown(300), c.ctrl) << c.what;
		EXPECT_EQ(input.IsAltDown(299), c.alt) << c.what;
		EXPECT_EQ(input.CapslockOn(), c.caps) << c.what;
		EXPECT_EQ(input.NumlockOn(), c.keypadTypes) << c.what;
	}
	SDL_SetModState(saved);
	EXPECT_TRUE(input.NativeTextInput());
}

// ---------------------------------------------------------------------------
// Stick curves

TEST(PlatformInputSDLSticks, RadialDeadZoneAndCurve) {
	// Over -100 ... 100 the normalised value is v / 100 and dead zone 20 is 0.2
	// of full deflection, so the expected outputs follow by hand from
	// n * (m - dz) / ((1 - dz) * m^2).
	struct case_s {
		const char* what;
		int32_t x;
		int32_t y;
		int32_t deadzone;
		float outX;
		float outY;
	};
	// Traced for (30, -40): n is (0.3, -0.4), m is 0.5, and (0.5 - 0.2) / (0.8 * 0.25) is 1.5,
	// giving (0.45, -0.6). With no dead zone the formula shrinks to n / m, so a quarter push
	// already reaches 1. The centre without a dead zone would divide by m = 0 and a dead zone of
	// the whole range by 1 - dz = 0; both must come out as zero.
	const case_s cases[] = {
		{"centre", 0, 0, 20, 0.0f, 0.0f},
		{"inside the dead zone", 15, -10, 20, 0.0f, 0.0f},
		{"on the dead zone's edge", 20, 0, 20, 0.0f, 0.0f},
		{"just beyond the edge", 21, 0, 20, 0.05953f, 0.0f},
		{"half way right", 50, 0, 20, 0.75f, 0.0f},
		{"half way, diagonal", 30, -40, 20, 0.45f, -0.6f},
		{"full left", -100, 0, 20, -1.0f, 0.0f},
		{"full corner", 100, 100, 20, 0.75888f, 0.75888f},
		{"no dead zone, centre", 0, 0, 0, 0.0f, 0.0f},
		{"no dead zone, a quarter", 25, 0, 0, 1.0f, 0.0f},
		{"dead zone of the whole range, corner", 100, 100, 100, 0.0f, 0.0f},
		{"dead zone beyond the range, corner", -100, 100, 150, 0.0f, 0.0f},
	};
	for (const case_s& c : cases) {
		const zoxPlatformInputSDL::stickOutput_s out =
			zoxPlatformInputSDL::NormBondedAxes(c.x, c.y, c.deadzone, -100, 100);
		// The expected values are rounded to five decimals, so the comparison needs a tolerance.
		EXPECT_NEAR(out.x, c.outX, 1e-4f) << c.what;
		EXPECT_NEAR(out.y, c.outY, 1e-4f) << c.what;
	}
}

TEST(PlatformInputSDLSticks, RawStickExtremesReachFullScale) {
	// This comes to 7864 after truncation. The row at -6554 lies inside it and must give zero,
	// while the extremes must reach full scale although the range is lopsided, with -32768 on one
	// side and 32767 on the other.
	const int32_t deadzone = static_cast<int32_t>(0.24f * 32768.0f);
	struct case_s {
		const char* what;
		int32_t x;
		int32_t y;
		float outX;
		float outY;
	};
	const case_s cases[] = {
		{"at rest", 0, 0, 0.0f, 0.0f},
		{"fully forward", 0, -32768, 0.0f, -1.0f},
		{"fully back", 0, 32767, 0.0f, 1.0f},
		{"fully right", 32767, 0, 1.0f, 0.0f},
		{"a fifth forward", 0, -6554, 0.0f, 0.0f},
	};
	for (const case_s& c : cases) {
		const zoxPlatformInputSDL::stickOutput_s out =
			zoxPlatformInputSDL::NormBondedAxes(c.x, c.y, deadzone, -32768, 32767);
		// Exact at the extremes: the scaled value must be the full 32767.
		EXPECT_EQ(static_cast<int32_t>(out.x * 32767.0f), static_cast<int32_t>(c.outX * 32767.0f)) << c.what;
		// The cast truncates, so even 0.99999 would become 32766 and fail here; a tolerance would
		// hide that loss.
		EXPECT_EQ(static_cast<int32_t>(out.y * 32767.0f), static_cast<int32_t>(c.outY * 32767.0f)) << c.what;
	}
}

TEST(PlatformInputSDLSticks, DesignatedAxesScaleInvertAndIgnoreUnknownNumbers) {
	// The axis number in a row is an index into this array, so numbers outside 0 to 3 have to be
	// turned away before the array is read.
	const float values[4] = {0.5f, -1.0f, 0.25f, 1.0f};
	struct case_s {
		int32_t axis;
		bool invert;
		int32_t out;
	};
	// The result is the value times 32767 with the fraction cut off: 0.5 gives 16383.5 and so
	// 16383, and 0.25 gives 8191. An unknown axis yields 0, whether inverted or not.
	const case_s cases[] = {
		{0, false, 16383}, {1, false, -32767}, {1, true, 32767}, {2, false, 8191}, {3, true, -32767},
		{4, false, 0}, {-1, true, 0}, {100, false, 0},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxPlatformInputSDL::DesignatedAxis(values, c.axis, c.invert), c.out)
			<< "axis " << c.axis << (c.invert ? " inverted" : "");
	}
}

TEST(PlatformInputSDLSticks, TriggersCountOnlyBeyondTheirDeadZone) {
	struct case_s {
		int32_t value;
		int32_t deadzone;
		int16_t out;
	};
	// The magnitude has to exceed the dead zone, so 30 against 30 gives 0 and -31 passes with its
	// sign kept. A value that passes isn't rescaled: 31 stays 31 instead of starting again from
	// zero.
	const case_s cases[] = {{0, 30, 0}, {30, 30, 0}, {31, 30, 31}, {32767, 30, 32767}, {-31, 30, -31}, {16384, 16384, 0}};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxPlatformInputSDL::ApplyTriggerDeadZone(c.value, c.deadzone), c.out)
			<< c.value << " against " << c.deadzone;
	}
}

// ---------------------------------------------------------------------------
// Events

SDL_Event Key(uint32_t type, SDL_Keycode symbol, SDL_Scancode scancode, bool repeat = false) {
	// SDL_Event is a union, and a local one starts with indeterminate bytes. Clearing all of it
	// gives the fields that the builder doesn't set a known zero, so a result can't depend on
	// stack contents. The other builders below do the same.
	SDL_Event event;
	std::memset(&event, 0, sizeof(event));
	event.type = type;
	event.key.keysym.sym = symbol;
	event.key.keysym.scancode = scancode;
	event.key.repeat = repeat ? 1 : 0;
	return event;
}

SDL_Event Text(const char* text) {
	SDL_Event event;
	std::memset(&event, 0, sizeof(event));
	event.type = SDL_TEXTINPUT;
	// Copying one byte less than the buffer holds keeps the last zero from the memset, so text
	// that is too long is cut but still terminated.
	std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
	return event;
}

SDL_Event Button(uint32_t type, uint8_t button, int32_t x, int32_t y) {
	SDL_Event event;
	std::memset(&event, 0, sizeof(event));
	event.type = type;
	event.button.button = button;
	event.button.x = x;
	event.button.y = y;
	return event;
}

// The direction field stays zero, which is SDL's normal direction, so a positive y means a turn
// away from the user.
SDL_Event Wheel(int32_t x, int32_t y) {
	SDL_Event event;
	std::memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEWHEEL;
	event.wheel.x = x;
	event.wheel.y = y;
	return event;
}

// Stands for real mouse movement with a non-zero xrel. It queues no event of its own, but the
// controller tests use it to end controller use and the virtual cursor.
SDL_Event Motion() {
	SDL_Event event;
	std::memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEMOTION;
	event.motion.xrel = 4;
	return event;
}

SDL_Event Window(uint8_t what) {
	SDL_Event event;
	std::memset(&event, 0, sizeof(event));
	event.type = SDL_WINDOWEVENT;
	event.window.event = what;
	return event;
}

// Leaves out data4 and slot, because the loops that use it compare those with constants or skip
// them.
struct expected_s {
	int32_t type;
	int32_t data1;
	int32_t data2;
	int32_t data3;
};

TEST(PlatformInputSDLEvents, SystemEventsBecomeEngineEvents) {
	struct case_s {
		const char* what;
		SDL_Event event;
		bool focused;
		std::vector<expected_s> out;
	};
	// The rows fix the numbers of the event types: 0 and 1 for a key going down and up, 3 and 4
	// for a mouse button, 8 for typed text. Text carries just its first byte as a signed char, so
	// the two-byte letter starting with 0xC3 (195) arrives once, as 195 - 256 = -61. Key repeats
	// are dropped. Keys and buttons are ignored without focus, but typed text still gets through.
	const case_s cases[] = {
		{"key down", Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), true, {{0, 97, 0, 0}}},
		{"key repeat", Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, true), true, {}},
		{"key up", Key(SDL_KEYUP, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), true, {{1, 287, 0, 0}}},
		{"key down without focus", Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), false, {}},
		{"key up without focus", Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A), false, {}},
		{"typed letter", Text("k"), true, {{8, 'k', 0, 0}}},
		{"typed non-ASCII letter", Text("\xC3\xA9"), true, {{8, -61, 0, 0}}},
		{"typed text without focus", Text("q"), false, {{8, 'q', 0, 0}}},
		{"left button down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), true, {{3, 1, 10, 20}}},
		{"extra button down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 6), true, {{3, 6, 5, 6}}},
		{"right button up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 7, 8), true, {{4, 3, 7, 8}}},
		{"button without focus", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1), false, {}},
		{"mouse motion", Motion(), true, {}},
	};
	for (const case_s& c : cases) {
		// A new service for each row keeps queued events and the focus of one row out of the next.
		ScriptedInput input;
		input.windowFlags = c.focused ? kFocused : static_cast<uint32_t>(SDL_WINDOW_SHOWN);
		// Must come before GetEvent, since keys and buttons are filtered by the focus that was
		// read last.
		input.UpdateFocus();
		input.GetEvent(c.event);
		const std::vector<inputEvent_s> events = Drain(input);
		// The loop below indexes c.out by the number of events, so a size mismatch has to stop the
		// test here; an EXPECT would carry on and read past the end.
		ASSERT_EQ(events.size(), c.out.size()) << c.what << ": " << Describe(events);
		for (size_t i = 0; i < events.size(); ++i) {
			EXPECT_EQ(events[i].type, c.out[i].type) << c.what;
			EXPECT_EQ(events[i].data1, c.out[i].data1) << c.what;
			EXPECT_EQ(events[i].data2, c.out[i].data2) << c.what;
			EXPECT_EQ(events[i].data3, c.out[i].data3) << c.what;
			EXPECT_EQ(events[i].data4, 0) << c.what;
			EXPECT_EQ(events[i].slot, -1) << c.what;
		}
	}
}

TEST(PlatformInputSDLEvents, WheelTurnsAreOneStepPerEvent) {
	struct case_s {
		const char* what;
		int32_t x;
		int32_t y;
		bool focused;
		int32_t button;   // 0: no event
	};
	// The size of a turn is ignored and the sign of y alone picks the button: three notches up
	// give a single event with button 4, five notches down a single one with button 5. A sideways
	// turn has y = 0 and queues nothing, while a diagonal one counts by its y.
	const case_s cases[] = {
		{"three notches up", 0, 3, true, 4},
		{"one notch up", 0, 1, true, 4},
		{"one notch down", 0, -1, true, 5},
		{"five notches down", 0, -5, true, 5},
		{"diagonal", 2, 1, true, 4},
		{"sideways only", 3, 0, true, 0},
		{"up without focus", 0, 1, false, 0},
	};
	for (const case_s& c : cases) {
		ScriptedInput input;
		input.windowFlags = c.focused ? kFocused : 0;
		input.UpdateFocus();
		input.GetEvent(Wheel(c.x, c.y));
		const std::vector<inputEvent_s> events = Drain(input);
		if (c.button == 0) {
			EXPECT_TRUE(events.empty()) << c.what << ": " << Describe(events);
			continue;
		}
		ASSERT_EQ(events.size(), 1u) << c.what << ": " << Describe(events);
		EXPECT_EQ(events[0].type, inputEvent_s::MOUSE_DOWN) << c.what << ": a step has no release";
		EXPECT_EQ(events[0].data1, c.button) << c.what;
	}
}

TEST(PlatformInputSDLEvents, FocusNeedsAShownWindowHoldingInputOrMouse) {
	struct case_s {
		uint32_t flags;
		bool focused;
	};
	// Either kind of focus is enough, but the window must also be shown, and being minimised
	// overrides a focus bit that is still set.
	const case_s cases[] = {
		{SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS, true},
		{SDL_WINDOW_SHOWN | SDL_WINDOW_MOUSE_FOCUS, true},
		{SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS, true},
		{SDL_WINDOW_SHOWN, false},
		{SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS, false},
		{SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MINIMIZED, false},
		{0, false},
	};
	for (const case_s& c : cases) {
		ScriptedInput input;
		input.windowFlags = c.flags;
		input.UpdateFocus();
		EXPECT_EQ(input.HasFocus(), c.focused) << "flags 0x" << std::hex << c.flags;
	}
}

// What the hooks of the services above were told.
struct told_s {
	std::vector<int> windowed;
	int suspended = 0;
	int resumed = 0;
	int quits = 0;
};
// The hooks are bare function pointers without a context argument, so they can report to a test
// only through a global. The fixture resets it before each test, and loops over several cases
// reset it again.
told_s g_told;
void TellWindowed(bool windowed) {
	g_told.windowed.push_back(windowed ? 1 : 0);
}
void TellSuspend() {
	++g_told.suspended;
}
void TellResume() {
	++g_told.resumed;
}
void TellQuit() {
	++g_told.quits;
}

class PlatformInputSDLHooks : public testing::Test {
protected:
	void SetUp() override {
		g_told = told_s();
		// Filled by position, so the order has to follow the declaration of the display group.
		// TellSuspend and TellResume have the same type, and swapping them would compile without
		// complaint.
		m_imports.imports.display = {&TellWindowed, &TellSuspend, &TellResume};
		m_imports.imports.engine = {};
		m_imports.imports.engine.quit = &TellQuit;
		m_imports.Install();
	}
	ScopedFakePlatformApp m_app;
	ScopedPlatformImports m_imports;
};

TEST_F(PlatformInputSDLHooks, FullscreenContextHearsOfEveryFocusTest) {
	ScriptedInput input;
	// For a fullscreen application the hook receives the opposite of the focus, so a focused
	// window is recorded as 0 and an unfocused one as 1. It is called from UpdateFocus itself,
	// which makes the recorded list match the two calls in order.
	m_app.app.m_bWindowed = false;
	input.windowFlags = kFocused;
	input.UpdateFocus();
	input.windowFlags = SDL_WINDOW_SHOWN;
	input.UpdateFocus();
	EXPECT_EQ(g_told.windowed, (std::vector<int>{0, 1})) << "focused: fullscreen; unfocused: windowed";

	// Forgets the two earlier calls, so that the empty list below speaks for the windowed case
	// alone.
	g_told.windowed.clear();
	m_app.app.m_bWindowed = true;
	input.UpdateFocus();
	EXPECT_TRUE(g_told.windowed.empty()) << "a windowed application leaves the context alone";
}

TEST_F(PlatformInputSDLHooks, WindowEventsSuspendResumeAndQuit) {
	struct case_s {
		const char* what;
		SDL_Event event;
		int suspended;
		int resumed;
		int quits;
	};
	SDL_Event quit;
	std::memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	// The close button row expects no quit, because SDL follows the closing of the last window
	// with an SDL_QUIT of its own, and that event is the one that calls the hook. Acting on both
	// would ask twice.
	const case_s cases[] = {
		{"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), 1, 0, 0},
		{"restored", Window(SDL_WINDOWEVENT_RESTORED), 0, 1, 0},
		{"close button", Window(SDL_WINDOWEVENT_CLOSE), 0, 0, 0},
		{"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), 0, 0, 0},
		{"quit", quit, 0, 0, 1},
	};
	m_app.app.m_bWindowed = true;
	for (const case_s& c : cases) {
		// The counts are compared exactly, so a call left over from the row before would make this
		// one fail.
		g_told = told_s();
		ScriptedInput input;
		input.GetEvent(c.event);
		EXPECT_EQ(g_told.suspended, c.suspended) << c.what;
		EXPECT_EQ(g_told.resumed, c.resumed) << c.what;
		EXPECT_EQ(g_told.quits, c.quits) << c.what;
		EXPECT_TRUE(Drain(input).empty()) << c.what << " queues nothing";
	}
}

TEST_F(PlatformInputSDLHooks, AnEndAskedFromOutsideArrivesAsTheCloseRequest) {
	struct case_s {
		const char* what;
		int signal; // 0: the display goes away instead
	};
	const case_s cases[] = {
		{"SIGTERM", SIGTERM},
		{"SIGINT", SIGINT},
		{"SIGHUP", SIGHUP},
		{"the display going away", 0},
	};
	// Has to run before the first raise: the default action of SIGTERM, SIGINT and SIGHUP is to
	// end the process, and the test program would go with it.
	zoxPlatformApp::InstallTerminationHandler();
	struct sigaction pipe = {};
	// A null new action makes sigaction report the current handling of SIGPIPE without changing
	// it.
	sigaction(SIGPIPE, nullptr, &pipe);
	EXPECT_EQ(pipe.sa_handler, SIG_IGN) << "a write to a display that has gone must not end the program";
	for (const case_s& c : cases) {
		// The request is held in static state and outlives the service of the previous row.
		// Without this call the first poll below would already see the old request and call quit.
		zoxPlatformApp::ClearEndRequest();
		g_told = told_s();
		ScriptedInput input;
		input.PollInput();
		EXPECT_EQ(g_told.quits, 0) << c.what << ": nothing asked yet";
		if (c.signal) {
			raise(c.signal); // noted, not the end of this process
		} else {
			zoxPlatformApp::SetDisplayLost();
		}
		// A lost display leaves the signal at 0, so a caller can tell that kind of end from one
		// asked for by a signal. Both lead to the same quit hook on the next poll.
		EXPECT_EQ(zoxPlatformApp::TerminationSignal(), c.signal) << c.what;
		input.PollInput();
		EXPECT_EQ(g_told.quits, 1) << c.what;
	}
	zoxPlatformApp::ClearEndRequest();
	// Gives the signals their default handling again, so that an interrupt from the keyboard ends
	// the test program as usual during later tests.
	for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
		std::signal(signal, SIG_DFL);
	}
}

TEST_F(PlatformInputSDLHooks, WindowEventReadsTheFocusAgain) {
	ScriptedInput input;
	input.windowFlags = 0;
	input.UpdateFocus();
	ASSERT_FALSE(input.HasFocus());
	input.windowFlags = kFocused;
	// UpdateFocus isn't called after the flags change, so the focus can only have been read again
	// by this window event. The key press that follows shows that the new focus also lets events
	// through.
	input.GetEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
	EXPECT_TRUE(input.HasFocus());
	input.GetEvent(Key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B));
	const std::vector<inputEvent_s> events = Drain(input);
	ASSERT_EQ(events.size(), 1u) << Describe(events);
	EXPECT_EQ(events[0].data1, 'b');
}

// ---------------------------------------------------------------------------
// Grab: needs a real window, so a display.

class WindowedFakeApp : public FakePlatformApp {
public:
	// Owned by the fixture, which creates and destroys it; the fake only hands it out.
	SDL_Window* window = nullptr;
	void* Window() override { return window; }
};

class PlatformInputSDLGrab : public testing::Test {
protected:
	void SetUp() override {
		// Saved before anything can skip or fail. GoogleTest runs TearDown even after SetUp was
		// skipped, and it would otherwise put a null pointer into cApp.
		m_previous = zoxPlatform::cApp;
		if (!std::getenv("DISPLAY")) {
			GTEST_SKIP() << "no display: run under xvfb-run";
		}
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
		m_app.window = SDL_CreateWindow("grab", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
		ASSERT_NE(m_app.window, nullptr) << SDL_GetError();
		// Without a window manager the new window takes the focus once its
		// events are in; SDL grabs only a focused window.
		for (int i = 0; i < 200 && !(SDL_GetWindowFlags(m_app.window) & SDL_WINDOW_INPUT_FOCUS); ++i) {
			SDL_PumpEvents();
			// At most 200 rounds of 5 ms, so the display gets about a second before the test is
			// skipped.
			SDL_Delay(5);
		}
		if (!(SDL_GetWindowFlags(m_app.window) & SDL_WINDOW_INPUT_FOCUS)) {
			GTEST_SKIP() << "the display never gave the window the focus";
		}
		m_app.m_iWidth = 320;
		m_app.m_iHeight = 240;
		m_app.m_bWindowed = true;
		zoxPlatform::cApp = &m_app;
	}
	void TearDown() override {
		zoxPlatform::cApp = m_previous;
		if (m_app.window) {
			// Relative mode belongs to SDL as a whole and not to the window, so a test that
			// stopped while the mouse was grabbed would leave it on for the next.
			SDL_SetRelativeMouseMode(SDL_FALSE);
			SDL_DestroyWindow(m_app.window);
		}
		// SDL's video stays up for the rest of the program: quitting it
		// unloads the display libraries, whose allocations the leak checker
		// then reports as lost.
	}
	WindowedFakeApp m_app;
	zoxPlatformApp* m_previous = nullptr;
};

TEST_F(PlatformInputSDLGrab, GrabFollowsFocusAndTheGamesWish) {
	struct step_s {
		const char* what;
		uint32_t flags;
		bool want;
		bool grabbed;
	};
	// One service runs through all the rows, so each row tests a change from the one before. The
	// grab needs focus and the wish together: losing focus releases it while the wish stands, and
	// it comes back with the focus without being asked for again.
	const step_s steps[] = {
		{"focused, not wanted", kFocused, false, false},
		{"focused and wanted", kFocused, true, true},
		{"still wanted", kFocused, true, true},
		{"focus lost", SDL_WINDOW_SHOWN, true, false},
		{"focus back", kFocused, true, true},
		{"no longer wanted", kFocused, false, false},
	};
	ScriptedInput input;
	for (const step_s& step : steps) {
		// This changes the focus only as the service sees it. The real window keeps its own focus,
		// which SDL requires for the grab to take hold.
		input.windowFlags = step.flags;
		input.m_bWantGrab = step.want;
		// UpdateGrab works from the focus as last read, so this call has to come first.
		input.UpdateFocus();
		input.UpdateGrab();
		EXPECT_EQ(input.IsGrabbed(), step.grabbed) << step.what;
		// SDL is asked as well as the service, since the service's flag alone wouldn't show that
		// the mouse was really switched.
		EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, step.grabbed) << step.what << ": relative mode";
		EXPECT_EQ(SDL_GetWindowGrab(m_app.window) == SDL_TRUE, step.grabbed) << step.what << ": window grab";
	}
}

TEST_F(PlatformInputSDLGrab, ActivateAndDeactivateSwitchUnconditionally) {
	ScriptedInput input;
	// The service sees no focus here, and m_bWantGrab isn't set either, yet ActivateMouse must
	// still grab: the conditions belong to UpdateGrab.
	input.windowFlags = 0;
	input.UpdateFocus();
	input.ActivateMouse();
	EXPECT_TRUE(SDL_GetRelativeMouseMode());
	EXPECT_TRUE(SDL_GetWindowGrab(m_app.window));
	input.DeactivateMouse();
	EXPECT_FALSE(SDL_GetRelativeMouseMode());
	EXPECT_FALSE(SDL_GetWindowGrab(m_app.window));
}

// ---------------------------------------------------------------------------
// Controllers, through SDL's virtual joysticks.

struct gamepadSetting_s {
	// Decides who gets slot 0 at Init. Empty takes the first device, a pad's name takes that pad,
	// and a dash leaves the slot without one.
	std::string value;
	std::vector<std::string> stored;
	bool cursorShown = false;
};
gamepadSetting_s g_gamepad;

// The pointer leads into the global string and is good until value is next assigned, so tests set
// value before they call Init.
const char* GamepadQuery() {
	return g_gamepad.value.c_str();
}
// Records the name but leaves value alone, so a later query still returns what the test has set.
void GamepadStore(const char* name) {
	g_gamepad.stored.emplace_back(name);
}
bool CursorShown() {
	return g_gamepad.cursorShown;
}

class PlatformInputSDLControllers : public testing::Test {
protected:
	// Virtual axes run from -32768 to 32767, while SDL reports a trigger as 0 to 32767. A trigger
	// at rest is therefore the lowest raw value, and a raw 0 reads as half pulled.
	static constexpr int16_t kTriggerRest = -32768;

	void SetUp() override {
		g_gamepad = gamepadSetting_s();
		// Attach hands out references into the list: it must never move.
		m_pads.reserve(16);
		// This fixture has no focused window, and without the hint SDL would hold back joystick
		// input for that reason.
		SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
		const int32_t initial[zoxPlatformInputSDL::AXIS_COUNT] = {32768, 32768, 32768, 32768, 30, 30};
		// The dead zones are static and shared by all services, so they are written afresh for
		// each test.
		std::memcpy(zoxPlatformInputSDL::deadzones, initial, sizeof(initial));
		// Defaults, not the engine's settings, and no mapping file.
		m_imports.imports.input = {nullptr, &GamepadQuery, &GamepadStore, nullptr, nullptr};
		m_imports.imports.engine = {};
		m_imports.imports.engine.cursorShown = &CursorShown;
		m_imports.Install();
		m_app.app.m_iWidth = 1280;
		m_app.app.m_iHeight = 960;
		m_app.app.m_bWindowed = true;
	}

	void TearDown() override {
		// The order matters. The service closes its controllers while the devices still exist,
		// then the pads are detached, and last the queue is emptied so that their removal events
		// don't reach the next test's service.
		m_input.Shutdown();
		for (pad_s& pad : m_pads) {
			Detach(pad);
		}
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
		}
		SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
	}

	struct pad_s {
		std::string name;
		// Stays the same for as long as the pad is attached, unlike the device index, which moves
		// down when an earlier pad goes away.
		SDL_JoystickID instance = -1;
		SDL_Joystick* handle = nullptr;
	};

	// A virtual pad with six axes and fifteen buttons, the triggers at rest.
	pad_s& Attach(const char* name) {
		SDL_VirtualJoystickDesc desc;
		std::memset(&desc, 0, sizeof(desc));
		desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
		desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
		desc.naxes = 6;
		desc.nbuttons = 15;
		desc.name = name;
		const int device = SDL_JoystickAttachVirtualEx(&desc);
		EXPECT_GE(device, 0) << SDL_GetError();
		pad_s pad;
		pad.name = name;
		pad.instance = SDL_JoystickGetDeviceInstanceID(device);
		// SDL sets virtual axes and buttons through an open joystick, so the test keeps a handle
		// of its own besides the one the service opens.
		pad.handle = SDL_JoystickOpen(device);
		EXPECT_NE(pad.handle, nullptr) << SDL_GetError();
		SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerRest);
		SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerRest);
		// The axis values set above wait in the virtual device until an update. Without it the
		// service could open the pad with both triggers reading half pulled.
		SDL_JoystickUpdate();
		m_pads.push_back(pad);
		return m_pads.back();
	}

	void Detach(pad_s& pad) {
		// A pad already detached by its test has a null handle, which makes the second call from
		// TearDown harmless.
		if (!pad.handle) {
			return;
		}
		SDL_JoystickClose(pad.handle);
		pad.handle = nullptr;
		for (int device = 0; device < SDL_NumJoysticks(); ++device) {
			// Detaching takes the current device index, so that index is looked up by instance.
			// The loop has to stop after the detach, because the remaining indices have shifted.
			if (SDL_JoystickGetDeviceInstanceID(device) == pad.instance) {
				SDL_JoystickDetachVirtual(device);
				break;
			}
		}
	}

	// The names of the pads in slots 0-7, "" for an empty slot.
	std::vector<std::string> SlotNames() const {
		std::vector<std::string> names;
		for (int32_t slot = 0; slot < zoxPlatformInput::MAX_CONTROLLERS; ++slot) {
			const zoxPlatformInputSDL::controllerSlot_s& record = m_input.Slot(slot);
			// An open controller that SDL has no name for would also show up as an empty string.
			const char* name = record.controller ? SDL_GameControllerName(record.controller) : nullptr;
			names.emplace_back(name ? name : "");
		}
		return names;
	}

	void Poll() { m_input.PollInput(); }

	// Members are destroyed in reverse order, so the service goes away while the fake application
	// and the installed hooks are still in place.
	ScopedFakePlatformApp m_app;
	ScopedPlatformImports m_imports;
	ScriptedInput m_input;
	std::vector<pad_s> m_pads;
};

using names_t = std::vector<std::string>;

TEST_F(PlatformInputSDLControllers, SlotsFillInDeviceOrderAndLaterPadsTakeTheNextEmptySlot) {
	Attach("Pad A");
	Attach("Pad B");
	Attach("Pad C");
	m_input.Init();
	EXPECT_TRUE(m_input.m_bJoystickReady);
	EXPECT_EQ(SlotNames(), (names_t{"Pad A", "", "", "", "", "", "", ""})) << "Init opens slot 0 only";
	EXPECT_EQ(g_gamepad.stored, (names_t{"Pad A"})) << "slot 0's pad names the setting";
	// The remaining pads are picked up by polling, which handles SDL's device events; Init by
	// itself leaves them waiting.
	Poll();
	EXPECT_EQ(SlotNames(), (names_t{"Pad A", "Pad B", "Pad C", "", "", "", "", ""}));
	Attach("Pad D");
	Poll();
	EXPECT_EQ(SlotNames(), (names_t{"Pad A", "Pad B", "Pad C", "Pad D", "", "", "", ""}));
	EXPECT_TRUE(m_input.IsGamepadConnected(-1));
	EXPECT_TRUE(m_input.IsGamepadConnected(3));
	EXPECT_FALSE(m_input.IsGamepadConnected(4));
	EXPECT_EQ(m_input.GetNumberOfJoysticks(), 4);
	EXPECT_TRUE(m_input.IsValidGamepad(0));
}

TEST_F(PlatformInputSDLControllers, NamedGamepadTakesSlotZero) {
	// Pad B is attached second but must still get slot 0, and Pad A then moves to the next empty
	// slot, 1.
	g_gamepad.value = "Pad B";
	Attach("Pad A");
	Attach("Pad B");
	m_input.Init();
	Poll();
	EXPECT_EQ(SlotNames(), (names_t{"Pad B", "Pad A", "", "", "", "", "", ""}));
}

TEST_F(PlatformInputSDLControllers, DashLeavesLocalPlayerOneWithoutAPad) {
	// Slot 0 must stay empty both for the pad present at Init and for the one attached later,
	// which go to slots 1 and 2.
	g_gamepad.value = "-";
	Attach("Pad A");
	m_input.Init();
	Poll();
	Attach("Pad B");
	Poll();
	EXPECT_EQ(SlotNames(), (names_t{"", "Pad A", "Pad B", "", "", "", "", ""}));
	EXPECT_TRUE(g_gamepad.stored.empty()) << "the setting keeps its dash";
}

TEST_F(PlatformInputSDLControllers, RemovedPadFreesItsSlotForTheNextOne) {
	Attach("Pad A");
	// The reference survives later Attach calls because SetUp reserved room for the whole list.
	pad_s& second = Attach("Pad B");
	m_input.Init();
	Poll();
	ASSERT_EQ(SlotNames(), (names_t{"Pad A", "Pad B", "", "", "", "", "", ""}));
	Detach(second);
	Poll();
	EXPECT_EQ(SlotNames(), (names_t{"Pad A", "", "", "", "", "", "", ""}));
	EXPECT_EQ(m_input.Slot(1).instanceId, -1);
	EXPECT_EQ(m_input.Slot(1).deviceIndex, -1);
	EXPECT_FALSE(m_input.IsGamepadConnected(1));
	// Takes the freed slot 1 and not slot 2, since the first empty slot is the one filled.
	Attach("Pad C");
	Poll();
	EXPECT_EQ(SlotNames(), (names_t{"Pad A", "Pad C", "", "", "", "", "", ""}));
}

TEST_F(PlatformInputSDLControllers, SetControllerSwapsTwoSlots) {
	Attach("Pad A");
	Attach("Pad B");
	m_input.Init();
	Poll();
	// The second argument is a device index, not a slot number. The pad with that index sits in
	// slot 1, so the two slots trade places and no pad is dropped.
	m_input.SetController(0, m_input.Slot(1).deviceIndex);
	EXPECT_EQ(SlotNames(), (names_t{"Pad B", "Pad A", "", "", "", "", "", ""}));
	m_input.SetController(0, 7);
	EXPECT_EQ(SlotNames(), (names_t{"Pad B", "Pad A", "", "", "", "", "", ""})) << "no slot holds device 7";
}

TEST_F(PlatformInputSDLControllers, ButtonsAndTriggersArriveWithTheirSlot) {
	Attach("Pad A");
	pad_s& second = Attach("Pad B");
	m_input.Init();
	Poll();
	// Throws away whatever the start-up polls queued, so the first step sees its own events alone.
	Drain(m_input);

	struct step_s {
		const char* what;
		int axis;        // -1: a button
		int button;
		int16_t value;
		std::vector<expected_s> out;   // all from slot 1
	};
	// Type 7 is a press and 6 a release. The triggers act as buttons 15 and 16, following on from
	// d-pad right at 14, and report only a change: holding one queues nothing more. A raw 0 is
	// about half way and counts as pulled, while -32740 comes to about 14 of 32767, below the dead
	// zone of 30.
	const step_s steps[] = {
		{"A down", -1, SDL_CONTROLLER_BUTTON_A, 1, {{7, 0, 0, 0}}},
		{"A up", -1, SDL_CONTROLLER_BUTTON_A, 0, {{6, 0, 0, 0}}},
		{"d-pad right down", -1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, {{7, 14, 0, 0}}},
		{"left trigger pulled", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, 32767, {{7, 15, 0, 0}}},
		{"left trigger held", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, 32767, {}},
		{"left trigger let go", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, kTriggerRest, {{6, 15, 0, 0}}},
		{"right trigger pulled", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, 0, {{7, 16, 0, 0}}},
		{"right trigger let go", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, kTriggerRest, {{6, 16, 0, 0}}},
		{"right trigger brushed", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, -32740, {}},
	};
	for (const step_s& step : steps) {
		if (step.axis < 0) {
			SDL_JoystickSetVirtualButton(second.handle, step.button, static_cast<Uint8>(step.value));
		} else {
			SDL_JoystickSetVirtualAxis(second.handle, step.axis, step.value);
		}
		Poll();
		const std::vector<inputEvent_s> events = Drain(m_input);
		ASSERT_EQ(events.size(), step.out.size()) << step.what << ": " << Describe(events);
		for (size_t i = 0; i < events.size(); ++i) {
			EXPECT_EQ(events[i].type, step.out[i].type) << step.what;
			EXPECT_EQ(events[i].data1, step.out[i].data1) << step.what;
			EXPECT_EQ(events[i].slot, 1) << step.what;
		}
	}
	// The flag stays set after everything has been let go, and it belongs to the slot that was
	// used, so slot 0 is still inactive.
	EXPECT_TRUE(m_input.JoystickActive(1));
	EXPECT_FALSE(m_input.JoystickActive(0));
}

TEST_F(PlatformInputSDLControllers, NoButtonsWithoutFocus) {
	pad_s& pad = Attach("Pad A");
	m_input.Init();
	Poll();
	Drain(m_input);
	// The next poll picks this up without a call to UpdateFocus. The press must then neither be
	// queued nor mark the controller as active.
	m_input.windowFlags = 0;
	SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_B, 1);
	Poll();
	EXPECT_TRUE(Drain(m_input).empty());
	EXPECT_FALSE(m_input.JoystickActive(-1));
}

TEST_F(PlatformInputSDLControllers, MouseTakesOverFromTheController) {
	pad_s& pad = Attach("Pad A");
	m_input.Init();
	Poll();
	SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_X, 1);
	Poll();
	EXPECT_TRUE(m_input.JoystickActive(-1));
	EXPECT_TRUE(m_input.JoystickActive(0));
	m_input.GetEvent(Motion());
	EXPECT_FALSE(m_input.JoystickActive(-1)) << "mouse motion clears every controller flag";
	EXPECT_FALSE(m_input.JoystickActive(0));
	// 8 is one past the last slot and has to be answered with false, not read from the array.
	EXPECT_FALSE(m_input.JoystickActive(8));
}

TEST_F(PlatformInputSDLControllers, SticksReportThroughTheDesignatedAxes) {
	pad_s& pad = Attach("Pad A");
	m_input.Init();
	Poll();
	Drain(m_input);
	struct step_s {
		const char* what;
		int axis;
		int16_t value;
		bool event;
		int32_t look;
		int32_t turn;
		int32_t y;
		int32_t strafe;
	};
	// SDL counts a push forward as negative, so -32768 on the left stick's y axis arrives as
	// +32767 in y. Pushing left keeps its sign and gives -32767 in strafe, and the right stick
	// fills turn and look. A stick inside its dead zone or back at rest queues no event.
	const step_s steps[] = {
		{"left stick fully forward", SDL_CONTROLLER_AXIS_LEFTY, -32768, true, 0, 0, 32767, 0},
		{"left stick back to rest", SDL_CONTROLLER_AXIS_LEFTY, 0, false, 0, 0, 0, 0},
		{"right stick fully right", SDL_CONTROLLER_AXIS_RIGHTX, 32767, true, 0, 32767, 0, 0},
		{"right stick at rest", SDL_CONTROLLER_AXIS_RIGHTX, 0, false, 0, 0, 0, 0},
		{"left stick a fifth right", SDL_CONTROLLER_AXIS_LEFTX, 6554, false, 0, 0, 0, 0},
		{"left stick fully left", SDL_CONTROLLER_AXIS_LEFTX, -32768, true, 0, 0, 0, -32767},
		{"left stick at rest", SDL_CONTROLLER_AXIS_LEFTX, 0, false, 0, 0, 0, 0},
		{"right stick fully down", SDL_CONTROLLER_AXIS_RIGHTY, 32767, true, 32767, 0, 0, 0},
		{"right stick at rest again", SDL_CONTROLLER_AXIS_RIGHTY, 0, false, 0, 0, 0, 0},
	};
	for (const step_s& step : steps) {
		SDL_JoystickSetVirtualAxis(pad.handle, step.axis, step.value);
		Poll();
		const std::vector<inputEvent_s> events = Drain(m_input);
		if (!step.event) {
			EXPECT_TRUE(events.empty()) << step.what << ": " << Describe(events);
			continue;
		}
		ASSERT_EQ(events.size(), 1u) << step.what << ": " << Describe(events);
		EXPECT_EQ(events[0].type, inputEvent_s::STICK_AXES) << step.what;
		EXPECT_EQ(events[0].data1, step.look) << step.what;
		EXPECT_EQ(events[0].data2, step.turn) << step.what;
		EXPECT_EQ(events[0].data3, step.y) << step.what;
		EXPECT_EQ(events[0].data4, step.strafe) << step.what;
		EXPECT_EQ(events[0].slot, 0) << step.what;
	}
	EXPECT_FALSE(m_input.VirtualCursorActive()) << "the engine shows no cursor";
}

TEST_F(PlatformInputSDLControllers, StickDrivenCursorAcceleratesAndStopsAtTheEdge) {
	pad_s& pad = Attach("Pad A");
	m_input.Init();
	Poll();
	// The stick moves a cursor only while the engine shows one; the previous test checks that it
	// doesn't otherwise.
	g_gamepad.cursorShown = true;
	SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTX, 32767);

	// 1280 wide: two pixels a frame, one more for every ten frames held.
	int mouseX = 0;
	int mouseY = 0;
	// The cursor starts from wherever SDL has the mouse, so the expected position is counted from
	// there and not from a fixed point.
	SDL_GetMouseState(&mouseX, &mouseY);
	// Ten frames of 2 pixels and two of 3 move the cursor 26 pixels in all.
	const int32_t expectedSteps[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3};
	int32_t expectedX = mouseX;
	for (int32_t step : expectedSteps) {
		Poll();
		expectedX += step;
		ASSERT_TRUE(m_input.VirtualCursorActive());
		EXPECT_EQ(m_input.VirtualCursorX(), expectedX);
		EXPECT_EQ(m_input.VirtualCursorY(), mouseY) << "the stick only moved across";
	}
	// The last step was 3 pixels, so this is the position one frame earlier: the mouse is read
	// before the stick moves the cursor in the same poll.
	EXPECT_EQ(m_input.m_iMouseX.load(), expectedX - 3) << "the pointer reads the cursor as of the last mouse read";

	// Even at 2 pixels a frame this makes 4000 pixels, more than the width of 1280, so the edge is
	// reached from any starting point. The last column is 1280 - 1.
	for (int32_t frame = 0; frame < 2000; ++frame) {
		Poll();
	}
	EXPECT_EQ(m_input.VirtualCursorX(), 1279) << "held against the right edge";

	m_input.GetEvent(Motion());
	EXPECT_FALSE(m_input.VirtualCursorActive()) << "real mouse motion ends the virtual cursor";
}

TEST_F(PlatformInputSDLControllers, NoJoystickSettingKeepsControllersClosed) {
	Attach("Pad A");
	// The lambda captures nothing, which lets it convert to the plain function pointer the hook
	// needs. It has to be in place before Init.
	m_imports.imports.input.settings = [](zoxPlatformInput::settings_s& settings) { settings.noJoystick = true; };
	m_imports.Install();
	m_input.Init();
	Poll();
	EXPECT_FALSE(m_input.m_bJoystickReady);
	EXPECT_EQ(SlotNames(), (names_t{"", "", "", "", "", "", "", ""}));
	EXPECT_EQ(m_input.GetNumberOfJoysticks(), 0);
}

// The mapping file is read through the installed reader only while SDL's
// mapping hint is empty.
struct mappingFile_s {
	std::vector<std::string> opened;
	// Compared with the number of opened files, to show that the buffer is given back once.
	int released = 0;
	std::string text;
};
mappingFile_s g_mapping;

// Returns the length without the terminating zero, though the zero is copied too. The buffer
// passes to the caller, who gives it back through ReleaseMapping; the two must stay a malloc and
// free pair.
int64_t OpenMapping(const char* name, uint8_t** buffer) {
	g_mapping.opened.emplace_back(name);
	*buffer = reinterpret_cast<uint8_t*>(std::malloc(g_mapping.text.size() + 1));
	std::memcpy(*buffer, g_mapping.text.c_str(), g_mapping.text.size() + 1);
	return static_cast<int64_t>(g_mapping.text.size());
}
void ReleaseMapping(uint8_t* buffer) {
	++g_mapping.released;
	std::free(buffer);
}

// A device SDL has never seen: only the file can name it.
constexpr const char* kMappedGuid = "03000000aabb0000ccdd000000000000";

std::string MappingName() {
	// SDL allocates the returned text, or returns null when the GUID has no mapping. The text is
	// copied before SDL_free, which accepts null.
	char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(kMappedGuid));
	const std::string text = mapping ? mapping : "";
	SDL_free(mapping);
	return text;
}

TEST_F(PlatformInputSDLControllers, MappingFileIsAddedWhenTheHintIsEmpty) {
	Attach("Pad A");
	g_mapping = mappingFile_s();
	// The comment line comes first, so the reader has to get past it to find the row. The row
	// names Linux as its platform, and SDL's loader skips rows for other platforms.
	g_mapping.text = std::string("# comment\n") + kMappedGuid + ",Mapped Pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n";
	m_imports.imports.input.openFile = &OpenMapping;
	m_imports.imports.input.releaseFile = &ReleaseMapping;
	m_imports.Install();
	SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG, "");
	// If SDL already knew this GUID, finding the mapping after Init would prove nothing about the
	// file.
	ASSERT_EQ(MappingName(), "") << "the mapping must come from the file";
	m_input.Init();
	EXPECT_EQ(g_mapping.opened, (names_t{"gameControllerDB.txt"}));
	EXPECT_EQ(g_mapping.released, 1);
	EXPECT_NE(MappingName().find(",Mapped Pad,"), std::string::npos) << MappingName();
	EXPECT_EQ(SlotNames()[0], "Pad A") << "slot 0 still opens";
}

TEST_F(PlatformInputSDLControllers, MappingHintSkipsTheFile) {
	Attach("Pad A");
	g_mapping = mappingFile_s();
	m_imports.imports.input.openFile = &OpenMapping;
	m_imports.imports.input.releaseFile = &ReleaseMapping;
	m_imports.Install();
	// The text is itself a mapping comment, so it adds no controller, but it makes the hint
	// non-empty and that alone must keep the file closed.
	SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG, "# set by the environment");
	m_input.Init();
	// Hints belong to the whole process and outlast the fixture, so this one is emptied again for
	// later tests.
	SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG, "");
	EXPECT_TRUE(g_mapping.opened.empty());
	EXPECT_EQ(g_mapping.released, 0);
	EXPECT_EQ(SlotNames()[0], "Pad A");
}

}
