#include "platform/sdl/zoxPlatformInputSDL.h"

#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformImports.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <strings.h>

zoxPlatformInputSDL inputSystem;
zoxPlatformInput* zoxPlatform::cInput = &inputSystem;

const int32_t zoxPlatformInputSDL::axes[AXIS_COUNT] = {
	SDL_CONTROLLER_AXIS_LEFTX,
	SDL_CONTROLLER_AXIS_LEFTY,
	SDL_CONTROLLER_AXIS_RIGHTX,
	SDL_CONTROLLER_AXIS_RIGHTY,
	SDL_CONTROLLER_AXIS_TRIGGERLEFT,
	SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

// The sticks' entries are rewritten from the settings before every read; the
// triggers keep theirs, raised to what a controller reports at rest.
int32_t zoxPlatformInputSDL::deadzones[AXIS_COUNT] = {32768, 32768, 32768, 32768, 30, 30};

namespace {

constexpr int32_t kAxisMin = -32768;
constexpr int32_t kAxisMax = 32767;
constexpr float kAxisScale = 32767.0f;
// SDL's game-controller buttons up to the right of the d-pad; the numbers past
// them belong to the triggers.
constexpr int32_t kLastControllerButton = 14;
// The stick-driven cursor speeds up by one pixel per ten frames held, to this.
constexpr int32_t kMaxCursorBonus = 20;

SDL_Window* AppWindow() {
	return zoxPlatform::cApp ? static_cast<SDL_Window*>(zoxPlatform::cApp->Window()) : nullptr;
}

void Print(const char* text) {
	zoxPlatform::Print("%s", text);
}

bool SlotInRange(int32_t slot) {
	return slot >= 0 && slot < zoxPlatformInput::MAX_CONTROLLERS;
}

// Settings come from text; a dead zone is a fraction of full deflection.
float ClampFraction(float value) {
	if (!(value >= 0.0f)) {
		return 0.0f;
	}
	return value > 1.0f ? 1.0f : value;
}

}

// ---------------------------------------------------------------------------
// Pure translations

int32_t zoxPlatformInputSDL::TranslateKey(int32_t symbol, int32_t scancode) {
	if ((symbol >= '0' && symbol <= '9') || (symbol >= 'a' && symbol <= 'z')) {
		return symbol;
	}
	// The key left of 1 opens the console whatever the layout prints on it.
	if (scancode == SDL_SCANCODE_GRAVE) {
		return '`';
	}
	if (symbol == SDLK_BACKSPACE || symbol == SDLK_TAB || symbol == SDLK_RETURN || symbol == SDLK_ESCAPE ||
		(symbol >= 32 && symbol <= 47) || (symbol >= 58 && symbol <= 64) || (symbol >= 91 && symbol <= 96)) {
		return symbol;
	}
	switch (symbol) {
	case SDLK_DELETE: return 275;
	case SDLK_LCTRL: return KEY_LCTRL;
	case SDLK_LSHIFT: return KEY_LSHIFT;
	case SDLK_LALT: return KEY_LALT;
	case SDLK_RCTRL: return KEY_RCTRL;
	case SDLK_RSHIFT: return KEY_RSHIFT;
	case SDLK_RALT: return KEY_RALT;
	default: break;
	}
	// Caps lock through the keypad period sit in one run of scancodes, in the
	// order of the engine's codes 256-298.
	if (scancode >= SDL_SCANCODE_CAPSLOCK && scancode <= SDL_SCANCODE_KP_PERIOD) {
		return scancode + 199;
	}
	if (scancode == SDL_SCANCODE_NONUSBACKSLASH) {
		return 305;
	}
	if (scancode == SDL_SCANCODE_NONUSHASH) {
		return 306;
	}
	return 0;
}

int32_t zoxPlatformInputSDL::TranslateMouseButton(int32_t button) {
	switch (button) {
	case SDL_BUTTON_LEFT: return 1;
	case SDL_BUTTON_MIDDLE: return 2;
	case SDL_BUTTON_RIGHT: return 3;
	// 4 and 5 are the wheel's steps in the engine.
	case SDL_BUTTON_X1: return 6;
	case SDL_BUTTON_X2: return 7;
	default: return 0;
	}
}

zoxPlatformInputSDL::stickOutput_s zoxPlatformInputSDL::NormBondedAxes(int32_t x, int32_t y, int32_t deadzone,
	int32_t min, int32_t max) {
	const stickOutput_s centre{0.0f, 0.0f};
	if (max <= min || max <= 0) {
		return centre;
	}
	const float range = static_cast<float>(max) - static_cast<float>(min);
	const float nx = (static_cast<float>(x) - static_cast<float>(min)) * 2.0f / range - 1.0f;
	const float ny = (static_cast<float>(y) - static_cast<float>(min)) * 2.0f / range - 1.0f;
	const float dz = std::max(0.0f, static_cast<float>(deadzone) / static_cast<float>(max));
	const float magnitude = std::sqrt(nx * nx + ny * ny);
	// A dead zone of the whole range leaves nothing alive: past it the curve's
	// divisor turns negative and a corner would read full deflection the
	// other way.
	if (magnitude <= dz || dz >= 1.0f || magnitude <= 0.0f) {
		return centre;
	}
	const float scale = (magnitude - dz) / ((1.0f - dz) * magnitude * magnitude);
	return {std::clamp(nx * scale, -1.0f, 1.0f), std::clamp(ny * scale, -1.0f, 1.0f)};
}

int32_t zoxPlatformInputSDL::DesignatedAxis(const float values[4], int32_t axis, bool invert) {
	if (axis < 0 || axis > 3) {
		return 0;
	}
	const int32_t value = static_cast<int32_t>(values[axis] * kAxisScale);
	return invert ? -value : value;
}

int16_t zoxPlatformInputSDL::ApplyTriggerDeadZone(int32_t value, int32_t deadzone) {
	return std::abs(value) > deadzone ? static_cast<int16_t>(value) : 0;
}

// ---------------------------------------------------------------------------
// Keyboard state

bool zoxPlatformInputSDL::IsShiftDown(int32_t) {
	return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

bool zoxPlatformInputSDL::IsCtrlDown(int32_t) {
	// The command keys count as Ctrl, as on a Mac keyboard.
	return (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI)) != 0;
}

bool zoxPlatformInputSDL::IsAltDown(int32_t) {
	return (SDL_GetModState() & KMOD_ALT) != 0;
}

bool zoxPlatformInputSDL::CapslockOn() {
	return (SDL_GetModState() & KMOD_CAPS) != 0;
}

bool zoxPlatformInputSDL::NumlockOn() {
	// Answers the opposite of its name: true while num lock is off, when the
	// UI layer turns keypad keys into characters.
	return (SDL_GetModState() & KMOD_NUM) == 0;
}

// ---------------------------------------------------------------------------
// Window, focus and grab

uint32_t zoxPlatformInputSDL::ReadWindowFlags() {
	SDL_Window* window = AppWindow();
	return window ? SDL_GetWindowFlags(window) : 0;
}

void zoxPlatformInputSDL::WindowSize(int32_t& width, int32_t& height) const {
	width = zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0;
	height = zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0;
	SDL_Window* window = AppWindow();
	if ((width <= 0 || height <= 0) && window) {
		SDL_GetWindowSize(window, &width, &height);
	}
}

void zoxPlatformInputSDL::TestFocus() {
	const uint32_t flags = ReadWindowFlags();
	m_bHasFocus = (flags & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) != 0 &&
		(flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
	const windowedNotify_t setWindowed = zoxPlatform::Imports().display.setWindowed;
	if (zoxPlatform::cApp && !zoxPlatform::cApp->m_bWindowed && setWindowed) {
		setWindowed(!m_bHasFocus);
	}
}

void zoxPlatformInputSDL::UpdateFocus() {
	TestFocus();
}

void zoxPlatformInputSDL::CenterAndDiscardMotion() {
	WarpMouseToCenter();
	SDL_PumpEvents();
	SDL_GetRelativeMouseState(nullptr, nullptr);
}

void zoxPlatformInputSDL::SetRelativeGrab(bool on) {
	SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
	SDL_Window* window = AppWindow();
	if (window) {
		SDL_SetWindowGrab(window, on ? SDL_TRUE : SDL_FALSE);
	}
}

void zoxPlatformInputSDL::UpdateGrab() {
	if (m_bHasFocus && m_bWantGrab) {
		if (!m_bGrabbed) {
			SetRelativeGrab(true);
		}
		m_bGrabbed = true;
		return;
	}
	if (m_bGrabbed) {
		SetRelativeGrab(false);
		if (m_bHasFocus) {
			CenterAndDiscardMotion();
		}
	}
	m_bGrabbed = false;
}

void zoxPlatformInputSDL::ActivateMouse() {
	SetRelativeGrab(true);
}

void zoxPlatformInputSDL::DeactivateMouse() {
	SetRelativeGrab(false);
	if (m_bHasFocus) {
		CenterAndDiscardMotion();
	}
}

void zoxPlatformInputSDL::CenterMouse() {
	if (m_bHasFocus) {
		WarpMouseToCenter();
	}
}

void zoxPlatformInputSDL::WarpMouseToCenter() {
	SDL_Window* window = AppWindow();
	if (!window) {
		return;
	}
	int32_t width = 0;
	int32_t height = 0;
	WindowSize(width, height);
	SDL_WarpMouseInWindow(window, width / 2, height / 2);
	m_iWarpedX.store(width / 2);
	m_iWarpedY.store(height / 2);
	m_bWarpArriving = true;
	m_bPointerParked.store(true);
	m_bParkLanded = false;
}

// ---------------------------------------------------------------------------
// Start and stop

int32_t zoxPlatformInputSDL::AddControllerMappings(const uint8_t* text, size_t size) {
	if (size > MAX_CONTROLLER_DB_SIZE) {
		zoxPlatform::Warn("gameControllerDB.txt: %zu bytes, larger than a mapping file may be (%zu); not read\n", size,
			MAX_CONTROLLER_DB_SIZE);
		return -1;
	}
	if (!text || size == 0) {
		return 0;
	}
	SDL_RWops* stream = SDL_RWFromConstMem(text, static_cast<int>(size));
	return stream ? SDL_GameControllerAddMappingsFromRW(stream, 1) : -1;
}

void zoxPlatformInputSDL::Init() {
	SDL_PumpEvents();
	TestFocus();
	if (m_bHasFocus) {
		CenterAndDiscardMotion();
	}

	const settings_s settings = ReadSettings();
	if (!settings.noJoystick) {
		if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
			zoxPlatform::Warn("Joystick not supported on this machine\n");
		} else {
			m_bJoystickReady = true;
			// A mapping given through the environment wins over the shipped file.
			const char* hint = SDL_GetHint(SDL_HINT_GAMECONTROLLERCONFIG);
			const zoxPlatformImports::input_s& hooks = zoxPlatform::Imports().input;
			if ((!hint || !*hint) && hooks.openFile) {
				uint8_t* buffer = nullptr;
				const int64_t size = hooks.openFile("gameControllerDB.txt", &buffer);
				if (buffer && size > 0) {
					AddControllerMappings(buffer, static_cast<size_t>(size));
				}
				if (buffer && hooks.releaseFile) {
					hooks.releaseFile(buffer);
				}
			}
			ActivateJoystickDevice(0);
		}
	}
	Print("Input Initialized\n");
}

void zoxPlatformInputSDL::Shutdown() {
	if (!m_bJoystickReady) {
		return;
	}
	for (int32_t slot = 0; slot < MAX_CONTROLLERS; ++slot) {
		CloseSlot(slot);
	}
	SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
	m_bJoystickReady = false;
}

// ---------------------------------------------------------------------------
// Polling

void zoxPlatformInputSDL::PollInput() {
	// A termination signal or a lost display ends the program as the window's
	// close request does; a lost display is not asked for events any more.
	if (zoxPlatformApp::IsEndRequested()) {
		// Said once: the engine may hold the request until its first frame.
		static std::atomic<bool> s_told{false};
		if (!s_told.exchange(true)) {
			if (zoxPlatformApp::IsDisplayLost()) {
				zoxPlatform::Warn("The display went away; ending the game\n");
			} else {
				zoxPlatform::Print("Termination signal %i received; ending the game\n", zoxPlatformApp::TerminationSignal());
			}
		}
		if (const quitRequest_t quit = zoxPlatform::Imports().engine.quit) {
			quit();
		}
		if (zoxPlatformApp::IsDisplayLost()) {
			return;
		}
	}
	SDL_PumpEvents();
	TestFocus();
	UpdateGrab();
	SDL_Event event;
	// SDL_PollEvent pumps again before each event it hands out.
	while (SDL_PollEvent(&event)) {
		GetEvent(event);
	}
	ReadMouse();
	for (int32_t slot = 0; slot < MAX_CONTROLLERS; ++slot) {
		ReadJoystick(slot);
	}
}

void zoxPlatformInputSDL::ClearControllerFlags() {
	for (bool& flag : m_bControllerInput) {
		flag = false;
	}
}

void zoxPlatformInputSDL::GetEvent(const SDL_Event& event) {
	inputEvent_s out;
	switch (event.type) {
	case SDL_QUIT: {
		const quitRequest_t quit = zoxPlatform::Imports().engine.quit;
		if (quit) {
			quit();
		}
		return;
	}
	case SDL_WINDOWEVENT: {
		// Closing goes through SDL_QUIT.
		if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
			return;
		}
		SDL_PumpEvents();
		TestFocus();
		UpdateGrab();
		const zoxPlatformImports::display_s& hooks = zoxPlatform::Imports().display;
		if (event.window.event == SDL_WINDOWEVENT_MINIMIZED && hooks.suspend) {
			hooks.suspend();
		} else if (event.window.event == SDL_WINDOWEVENT_RESTORED && hooks.resume) {
			hooks.resume();
		}
		return;
	}
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		// A held key reports once; its repeats are the console's business.
		if (!m_bHasFocus || (event.type == SDL_KEYDOWN && event.key.repeat)) {
			return;
		}
		out.type = event.type == SDL_KEYDOWN ? inputEvent_s::KEY_DOWN : inputEvent_s::KEY_UP;
		out.data1 = TranslateKeyboard(event.key.keysym.sym, event.key.keysym.scancode);
		PostEvent(out);
		return;
	case SDL_TEXTINPUT:
		out.type = inputEvent_s::TEXT_CHARACTER;
		out.data1 = static_cast<int8_t>(event.text.text[0]);
		PostEvent(out);
		return;
	case SDL_MOUSEMOTION:
		if (!m_bHasFocus) {
			return;
		}
		// The real mouse takes over from the stick-driven cursor where it stands.
		if (m_bVirtualCursor) {
			SDL_Window* window = AppWindow();
			if (window) {
				SDL_WarpMouseInWindow(window, m_iCursorX, m_iCursorY);
			}
			m_bVirtualCursor = false;
		}
		ClearControllerFlags();
		return;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		if (!m_bHasFocus) {
			return;
		}
		// A click is the player's, wherever the pointer stands.
		m_bPointerParked.store(false);
		out.type = event.type == SDL_MOUSEBUTTONDOWN ? inputEvent_s::MOUSE_DOWN : inputEvent_s::MOUSE_UP;
		out.data1 = TranslateMouse(event.button.button);
		out.data2 = event.button.x;
		out.data3 = event.button.y;
		PostEvent(out);
		ClearControllerFlags();
		return;
	case SDL_MOUSEWHEEL: {
		// One step per SDL event however far it turned; a sideways-only turn
		// is no step at all.
		if (!m_bHasFocus || event.wheel.y == 0) {
			return;
		}
		int x = 0;
		int y = 0;
		SDL_GetMouseState(&x, &y);
		out.type = inputEvent_s::MOUSE_DOWN;
		out.data1 = event.wheel.y >= 1 ? 4 : 5;
		out.data2 = x;
		out.data3 = y;
		PostEvent(out);
		ClearControllerFlags();
		return;
	}
	case SDL_CONTROLLERBUTTONDOWN:
	case SDL_CONTROLLERBUTTONUP: {
		if (!m_bHasFocus) {
			return;
		}
		// SDL's extra buttons (share, paddles, touchpad) would read as the
		// triggers' numbers.
		if (event.cbutton.button > kLastControllerButton) {
			return;
		}
		for (int32_t slot = 0; slot < MAX_CONTROLLERS; ++slot) {
			controllerSlot_s& record = m_slots[slot];
			if (record.instanceId != event.cbutton.which || !record.controller) {
				continue;
			}
			if (SDL_GameControllerGetAttached(record.controller)) {
				out.type = event.type == SDL_CONTROLLERBUTTONDOWN ? inputEvent_s::CONTROLLER_DOWN
																  : inputEvent_s::CONTROLLER_UP;
				out.data1 = event.cbutton.button;
				out.slot = slot;
				PostEvent(out);
				m_bControllerInput[slot] = true;
			}
			return;
		}
		return;
	}
	case SDL_CONTROLLERDEVICEADDED:
		for (int32_t slot = 0; slot < MAX_CONTROLLERS; ++slot) {
			if (!m_slots[slot].controller) {
				ActivateJoystickDevice(slot);
			}
		}
		return;
	case SDL_CONTROLLERDEVICEREMOVED:
		for (int32_t slot = 0; slot < MAX_CONTROLLERS; ++slot) {
			if (m_slots[slot].controller && !SDL_GameControllerGetAttached(m_slots[slot].controller)) {
				CloseSlot(slot);
			}
		}
		return;
	default:
		return;
	}
}

void zoxPlatformInputSDL::ReadMouse() {
	int x = 0;
	int y = 0;
	const uint32_t buttons = SDL_GetMouseState(&x, &y);
	// The stick-driven cursor stands in for the pointer while it is active.
	if (m_bVirtualCursor) {
		x = m_iCursorX;
		y = m_iCursorY;
	}
	m_iMouseX.store(x, std::memory_order_relaxed);
	m_iMouseY.store(y, std::memory_order_relaxed);
	// The warp lands a while after it is asked: seen anywhere but where it
	// was put once it has landed, the pointer is the player's again.
	if (m_bPointerParked.load()) {
		if (PointerWarpedTo(x, y)) {
			m_bParkLanded = true;
		} else if (m_bParkLanded) {
			m_bPointerParked.store(false);
		}
	}

	if (!m_bHasFocus || (!m_bGrabbed && !m_bTrackUnfocusedMotion)) {
		return;
	}
	int dx = 0;
	int dy = 0;
	// Read either way, so that the pointer's motion under the virtual cursor
	// does not arrive in one jump when the cursor ends.
	SDL_GetRelativeMouseState(&dx, &dy);
	// The jump of a warp arriving (the server moves the pointer a while after
	// it is asked) is no motion of the player's.
	if (m_bWarpArriving && PointerWarpedTo(x, y)) {
		m_bWarpArriving = false;
		dx = 0;
		dy = 0;
	}
	if (m_bVirtualCursor) {
		dx = m_iCursorX - m_iCursorPrevX;
		dy = m_iCursorY - m_iCursorPrevY;
		m_iCursorPrevX = m_iCursorX;
		m_iCursorPrevY = m_iCursorY;
	}
	const uint8_t mask = static_cast<uint8_t>(buttons);
	if (mask != 0 || m_byLastMouseButtons != 0 || dx != 0 || dy != 0) {
		inputEvent_s out;
		out.type = inputEvent_s::MOUSE_MOTION;
		out.data1 = dx;
		out.data2 = dy;
		out.data3 = x;
		out.data4 = y;
		PostEvent(out);
	}
	m_byLastMouseButtons = mask;
}

void zoxPlatformInputSDL::MoveVirtualCursor(int32_t turn, int32_t y, int32_t strafe, int32_t look) {
	// The bonus grows with the frames held before this one.
	const int32_t bonus = std::min(m_iCursorFrames / 10, kMaxCursorBonus);
	if (!m_bVirtualCursor) {
		int x = 0;
		int pointerY = 0;
		SDL_GetMouseState(&x, &pointerY);
		m_iCursorX = m_iCursorPrevX = x;
		m_iCursorY = m_iCursorPrevY = pointerY;
		m_iCursorFrames = 0;
		m_bVirtualCursor = true;
	}
	int32_t width = 0;
	int32_t height = 0;
	WindowSize(width, height);
	if (turn != 0 || strafe != 0) {
		const int32_t across = turn != 0 ? turn : strafe;
		m_iCursorPrevX = m_iCursorX;
		m_iCursorX += static_cast<int32_t>(across / kAxisScale * static_cast<float>(std::max(width / 640, 1) + bonus));
	}
	if (y != 0 || look != 0) {
		const int32_t down = y != 0 ? y : look;
		m_iCursorPrevY = m_iCursorY;
		m_iCursorY -= static_cast<int32_t>(down / kAxisScale * static_cast<float>(std::max(height / 480, 1) + bonus));
	}
	// Held against an edge the cursor stays on it, ready to come straight back.
	if (width > 0 && height > 0) {
		m_iCursorX = std::clamp(m_iCursorX, 0, width - 1);
		m_iCursorY = std::clamp(m_iCursorY, 0, height - 1);
	}
	++m_iCursorFrames;
}

void zoxPlatformInputSDL::QueueTrigger(int32_t slot, int16_t previous, int16_t current, int32_t button) {
	if ((previous == 0) == (current == 0)) {
		return;
	}
	inputEvent_s out;
	out.type = current != 0 ? inputEvent_s::CONTROLLER_DOWN : inputEvent_s::CONTROLLER_UP;
	out.data1 = button;
	out.slot = slot;
	PostEvent(out);
	m_bControllerInput[slot] = true;
}

void zoxPlatformInputSDL::ReadJoystick(int32_t slot) {
	if (!SlotInRange(slot)) {
		return;
	}
	controllerSlot_s& record = m_slots[slot];
	if (!record.controller) {
		return;
	}
	const settings_s settings = ReadSettings();
	const int32_t left = static_cast<int32_t>(ClampFraction(settings.leftDeadZone) * 32768.0f);
	const int32_t right = static_cast<int32_t>(ClampFraction(settings.rightDeadZone) * 32768.0f);
	deadzones[0] = deadzones[1] = left;
	deadzones[2] = deadzones[3] = right;

	SDL_GameController* controller = record.controller;
	const auto axis = [controller](int32_t entry) {
		return static_cast<int32_t>(SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axes[entry])));
	};
	const stickOutput_s leftStick = NormBondedAxes(axis(AXIS_LEFTX), axis(AXIS_LEFTY),
		std::max(deadzones[0], deadzones[1]), kAxisMin, kAxisMax);
	const stickOutput_s rightStick = NormBondedAxes(axis(AXIS_RIGHTX), axis(AXIS_RIGHTY),
		std::max(deadzones[2], deadzones[3]), kAxisMin, kAxisMax);
	const float values[4] = {leftStick.x, leftStick.y, rightStick.x, rightStick.y};

	const int32_t turn = DesignatedAxis(values, settings.xAxis, settings.xInvert != 0);
	const int32_t y = DesignatedAxis(values, settings.yAxis, settings.yInvert != 0);
	const int32_t strafe = DesignatedAxis(values, settings.strafeAxis, settings.strafeInvert != 0);
	const int32_t look = DesignatedAxis(values, settings.lookAxis, settings.lookInvert != 0);

	if (turn != 0 || y != 0 || strafe != 0 || look != 0) {
		inputEvent_s out;
		out.type = inputEvent_s::STICK_AXES;
		out.data1 = look;
		out.data2 = turn;
		out.data3 = y;
		out.data4 = strafe;
		out.slot = slot;
		m_bControllerInput[slot] = true;
		const cursorQuery_t cursorShown = zoxPlatform::Imports().engine.cursorShown;
		if (cursorShown && cursorShown() && m_bStickMovesCursor) {
			MoveVirtualCursor(turn, y, strafe, look);
		}
		PostEvent(out);
	} else {
		m_iCursorFrames = 0;
	}

	const int16_t leftTrigger = ApplyTriggerDeadZone(axis(AXIS_TRIGGERLEFT), deadzones[AXIS_TRIGGERLEFT]);
	const int16_t rightTrigger = ApplyTriggerDeadZone(axis(AXIS_TRIGGERRIGHT), deadzones[AXIS_TRIGGERRIGHT]);
	record.previousLeftTrigger = record.leftTrigger;
	record.previousRightTrigger = record.rightTrigger;
	record.leftTrigger = leftTrigger;
	record.rightTrigger = rightTrigger;
	QueueTrigger(slot, record.previousLeftTrigger, leftTrigger, BUTTON_LEFT_TRIGGER);
	QueueTrigger(slot, record.previousRightTrigger, rightTrigger, BUTTON_RIGHT_TRIGGER);
}

// ---------------------------------------------------------------------------
// Controllers

void zoxPlatformInputSDL::CloseSlot(int32_t slot) {
	controllerSlot_s& record = m_slots[slot];
	if (record.controller) {
		SDL_GameControllerClose(record.controller);
	}
	record = controllerSlot_s();
	m_bControllerInput[slot] = false;
}

bool zoxPlatformInputSDL::DeviceHeld(int32_t deviceIndex) const {
	const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
	if (instance < 0) {
		return false;
	}
	for (const controllerSlot_s& record : m_slots) {
		if (record.controller && record.instanceId == instance && SDL_GameControllerGetAttached(record.controller)) {
			return true;
		}
	}
	return false;
}

void zoxPlatformInputSDL::ActivateJoystickDevice(int32_t slot) {
	if (!m_bJoystickReady || !SlotInRange(slot)) {
		return;
	}
	CloseSlot(slot);
	controllerSlot_s& record = m_slots[slot];
	const int32_t devices = GetNumberOfJoysticks();

	if (slot == 0) {
		const gamepadQuery_t query = zoxPlatform::Imports().input.gamepad;
		const zoxStr wanted(query ? query() : nullptr);
		if (strcasecmp(wanted.c_str(), "-") == 0) {
			return;
		}
		if (!wanted.IsEmpty()) {
			for (int32_t device = 0; device < devices && !record.controller; ++device) {
				const char* name = SDL_IsGameController(device) ? SDL_GameControllerNameForIndex(device) : nullptr;
				// A device another slot holds stays there, even when it is the
				// same model as the one named.
				if (name && wanted == name && !DeviceHeld(device)) {
					record.controller = SDL_GameControllerOpen(device);
					record.deviceIndex = device;
				}
			}
		}
	}
	for (int32_t device = 0; device < devices && !record.controller; ++device) {
		if (SDL_IsGameController(device) && !DeviceHeld(device)) {
			record.controller = SDL_GameControllerOpen(device);
			record.deviceIndex = device;
		}
	}
	if (!record.controller) {
		record = controllerSlot_s();
		return;
	}
	record.joystick = SDL_GameControllerGetJoystick(record.controller);
	record.instanceId = record.joystick ? SDL_JoystickInstanceID(record.joystick) : -1;
	if (slot == 0) {
		const gamepadStore_t store = zoxPlatform::Imports().input.storeGamepad;
		const char* name = SDL_GameControllerName(record.controller);
		if (store && name) {
			store(name);
		}
	}
	// A worn stick or trigger that never rests at 0 must not fire by itself.
	for (int32_t entry = 0; entry < AXIS_COUNT; ++entry) {
		const int32_t rest = std::abs(static_cast<int32_t>(
			SDL_GameControllerGetAxis(record.controller, static_cast<SDL_GameControllerAxis>(axes[entry]))));
		deadzones[entry] = std::max(deadzones[entry], rest);
	}
}

int32_t zoxPlatformInputSDL::GetNumberOfJoysticks() {
	if (!m_bJoystickReady) {
		return 0;
	}
	return std::max(0, SDL_NumJoysticks());
}

const char* zoxPlatformInputSDL::GetJoystickName(int32_t deviceIndex) {
	if (!m_bJoystickReady) {
		return nullptr;
	}
	return SDL_GameControllerNameForIndex(deviceIndex);
}

bool zoxPlatformInputSDL::IsValidGamepad(int32_t deviceIndex) {
	return m_bJoystickReady && SDL_IsGameController(deviceIndex) == SDL_TRUE;
}

void zoxPlatformInputSDL::SetController(int32_t slot, int32_t deviceIndex) {
	if (!SlotInRange(slot) || !m_slots[slot].controller || m_slots[slot].deviceIndex == deviceIndex) {
		return;
	}
	for (int32_t other = 0; other < MAX_CONTROLLERS; ++other) {
		if (other != slot && m_slots[other].deviceIndex == deviceIndex) {
			std::swap(m_slots[slot], m_slots[other]);
			return;
		}
	}
}

bool zoxPlatformInputSDL::JoystickActive(int32_t slot) {
	if (slot == -1) {
		for (bool flag : m_bControllerInput) {
			if (flag) {
				return true;
			}
		}
		return false;
	}
	return SlotInRange(slot) && m_bControllerInput[slot];
}

bool zoxPlatformInputSDL::IsGamepadConnected(int32_t slot) {
	if (slot == -1) {
		for (const controllerSlot_s& record : m_slots) {
			if (record.controller && SDL_GameControllerGetAttached(record.controller)) {
				return true;
			}
		}
		return false;
	}
	return SlotInRange(slot) && m_slots[slot].controller && SDL_GameControllerGetAttached(m_slots[slot].controller);
}
