#pragma once
/*
  zoxPlatformInput: the input service. It turns the operating system's
  keyboard, mouse, window and game-controller events into the engine's own
  input events (inputEvent_s) and queues them for the engine's dispatch; it
  grabs and releases the mouse with the window focus, keeps up to eight game
  controllers (one per local player slot) with dead zones and configurable
  stick axes, and lets a stick drive the on-screen cursor. One static object
  implements it per back end and is reached through zoxPlatform::cInput.

  The event queue: many producers, one consumer, lock-free (zoxQueue). The
  back end posts while polling; the engine takes every event with FetchEvent
  while it dispatches. Queue nodes are recycled, so polling allocates nothing
  once warmed up.

  The layers above: this layer may not include the console variables, the
  virtual file system, the engine object or the graphics device, yet the
  service reads its settings, a mapping file and the engine's cursor flag and
  tells the graphics side about focus changes. It reaches them through the
  program's imports (zoxPlatformImports: input, engine and display); until
  they are installed the defaults below apply (default settings, no mapping
  file, no cursor, nothing told).

  Threads: everything runs on the main thread (SDL's event and controller
  calls belong there), except PostEvent, which any thread may call, and the
  mouse position, which the game thread's cursor drawing reads while the main
  thread writes it.
*/
#include "framework/zoxQueue.h"

#include <atomic>
#include <climits>
#include <cstdint>

// One engine input event. Fields without a meaning for the type are 0.
struct inputEvent_s {
	// Types, see the table below.
	static constexpr int32_t KEY_DOWN = 0;          // data1 engine key code
	static constexpr int32_t KEY_UP = 1;            // data1 engine key code
	static constexpr int32_t MOUSE_MOTION = 2;      // dx, dy, x, y
	static constexpr int32_t MOUSE_DOWN = 3;        // button (1, 2, 3, 6, 7; wheel 4 up, 5 down), x, y
	static constexpr int32_t MOUSE_UP = 4;          // button, x, y
	static constexpr int32_t STICK_AXES = 5;        // look, turn, y, strafe (-32767 ... 32767)
	static constexpr int32_t CONTROLLER_UP = 6;     // button 0-14, 15 left trigger, 16 right trigger
	static constexpr int32_t CONTROLLER_DOWN = 7;   // as CONTROLLER_UP
	static constexpr int32_t TEXT_CHARACTER = 8;    // first byte of the typed UTF-8 text, signed

	int32_t type = 0;
	int32_t data1 = 0;
	int32_t data2 = 0;
	int32_t data3 = 0;
	int32_t data4 = 0;
	// Controller slot of types 5-7; -1 for events not from a controller.
	int32_t slot = -1;
};

class zoxPlatformInput {
public:
	static constexpr int32_t MAX_CONTROLLERS = 8;

	// Engine key codes the base modifier tests know.
	static constexpr int32_t KEY_LCTRL = 299;
	static constexpr int32_t KEY_LSHIFT = 300;
	static constexpr int32_t KEY_LALT = 301;
	static constexpr int32_t KEY_RCTRL = 302;
	static constexpr int32_t KEY_RSHIFT = 303;
	static constexpr int32_t KEY_RALT = 304;

	// The input settings as the console variables hold them (the defaults are
	// theirs). Axis numbers index the normalised stick values 0 left x, 1 left
	// y, 2 right x, 3 right y; other numbers read 0.
	struct settings_s {
		int32_t xAxis = 2;
		int32_t xInvert = 0;
		int32_t yAxis = 1;
		int32_t yInvert = 1;
		int32_t strafeAxis = 0;
		int32_t strafeInvert = 0;
		int32_t lookAxis = 3;
		int32_t lookInvert = 0;
		float leftDeadZone = 0.24f;   // 0-1 of full deflection
		float rightDeadZone = 0.265f;
		bool noJoystick = false;
	};

	// What the service asks of the layers above, through zoxPlatformImports.
	// Fills the settings; asked at Init and before every stick read.
	using settingsQuery_t = void (*)(settings_s& settings);
	// The controller name setting of local player 1 ("-" keeps slot 0 empty);
	// the answer is copied at once.
	using gamepadQuery_t = const char* (*)();
	using gamepadStore_t = void (*)(const char* name);
	// Reads a data file whole: its size and a buffer (null and -1 when missing),
	// handed back through the release hook.
	using fileOpen_t = int64_t (*)(const char* name, uint8_t** buffer);
	using fileRelease_t = void (*)(uint8_t* buffer);
	// The window's close button or the system asked the program to end.
	using quitRequest_t = void (*)();
	// Whether the engine draws its cursor now.
	using cursorQuery_t = bool (*)();
	// The graphics context: told true when a fullscreen window lost the focus
	// and false while it has it.
	using windowedNotify_t = void (*)(bool windowed);
	// The render state: the window was minimised (suspend) or restored.
	using renderNotify_t = void (*)();

	zoxPlatformInput() = default;
	zoxPlatformInput(const zoxPlatformInput&) = delete;
	zoxPlatformInput& operator=(const zoxPlatformInput&) = delete;
	virtual ~zoxPlatformInput() = default;

	// Every virtual operation is defined here, in the class, so that code that
	// only calls through zoxPlatform::cInput links without this layer's library.

	// Whether the engine key code is a left or right Shift, Ctrl or Alt. The
	// back end answers from the keyboard's modifier state instead.
	virtual bool IsShiftDown(int32_t key) { return key == KEY_LSHIFT || key == KEY_RSHIFT; }
	virtual bool IsCtrlDown(int32_t key) { return key == KEY_LCTRL || key == KEY_RCTRL; }
	virtual bool IsAltDown(int32_t key) { return key == KEY_LALT || key == KEY_RALT; }
	// True when typed text arrives as TEXT_CHARACTER events.
	virtual bool NativeTextInput() { return false; }
	// Once per frame with due ticks: translates the pending system events and
	// reads the mouse and the controllers into the queue.
	virtual void PollInput() {}
	// Grabs the mouse while the window has the focus and the game wants it.
	virtual void UpdateGrab() {}
	// Reads the window's focus (and tells a fullscreen graphics context).
	virtual void UpdateFocus() {}
	// Warps the pointer to the window centre while the window has the focus.
	virtual void CenterMouse() {}
	virtual void Init() {}
	virtual void ActivateMouse() {}
	virtual void DeactivateMouse() {}
	// System key symbol and scancode to engine key code.
	virtual int32_t TranslateKeyboard(int32_t symbol, int32_t scancode) { return symbol; }
	// System mouse button to engine mouse button.
	virtual int32_t TranslateMouse(int32_t button) { return button; }
	virtual bool CapslockOn() { return false; }
	// True when the keypad should produce characters (num lock off); the UI
	// layer then turns keypad keys into text.
	virtual bool NumlockOn() { return false; }
	virtual void Shutdown() {}
	// Opens a controller into the slot (0-7).
	virtual void ActivateJoystickDevice(int32_t slot) {}
	virtual int32_t GetNumberOfJoysticks() { return 0; }
	// The controller name of a device; null when it has none.
	virtual const char* GetJoystickName(int32_t deviceIndex) { return nullptr; }
	virtual bool IsValidGamepad(int32_t deviceIndex) { return false; }
	// Moves the device into the slot, swapping with the slot that holds it.
	virtual void SetController(int32_t slot, int32_t deviceIndex) {}
	// Whether the last input came from that slot's controller (-1: any).
	virtual bool JoystickActive(int32_t slot) { return false; }
	// Whether that slot's controller is attached (-1: any).
	virtual bool IsGamepadConnected(int32_t slot) { return false; }
	virtual void WarpMouseToCenter() {}
	// The engine stops drawing its cursor when this answers true.
	virtual bool GamepadsRequired() { return false; }

	// Any thread. Queues one event.
	void PostEvent(const inputEvent_s& event) { m_events.Insert(event); }
	// Main thread (the one consumer). The oldest queued event; false when the
	// queue is empty. Its node goes back to the queue's pool.
	bool FetchEvent(inputEvent_s& event) { return m_events.Release(event); }

	// The settings from the imports' input.settings, or the defaults.
	static settings_s ReadSettings();

	// Set at construction; nothing reads it.
	bool m_bConstructed = true;
	// SDL's joystick and game-controller subsystems are running.
	bool m_bJoystickReady = false;
	// Set by the game states: true while playing, false on the title screen,
	// sign-in and credits.
	bool m_bWantGrab = false;
	// Report mouse motion even without a grab.
	bool m_bTrackUnfocusedMotion = false;
	// A controller's stick moves the cursor while the engine shows it.
	bool m_bStickMovesCursor = true;
	// Last pointer position in window pixels. Written on the main thread, read
	// by the game thread's cursor drawing: atomic words, no lock.
	std::atomic<int32_t> m_iMouseX{0};
	std::atomic<int32_t> m_iMouseY{0};
	// Where the program last put the pointer itself (the window's centre);
	// INT32_MIN before. The pointer found there was moved by the program, not
	// by the player: it lights nothing.
	std::atomic<int32_t> m_iWarpedX{INT32_MIN};
	std::atomic<int32_t> m_iWarpedY{INT32_MIN};
	bool PointerWarpedTo(int32_t x, int32_t y) const { return x == m_iWarpedX.load() && y == m_iWarpedY.load(); }
	// The pointer still stands where the program put it: parked in the
	// window's middle, over whatever a screen shows there, it is not drawn
	// until the player moves the mouse.
	std::atomic<bool> m_bPointerParked{false};

protected:
	zoxQueue<inputEvent_s> m_events;
};

namespace zoxPlatform {
extern zoxPlatformInput* cInput;
}
