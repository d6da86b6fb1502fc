#pragma once
/*
  zoxPlatformInputSDL: the input service over SDL2's events and game-
  controller layer. One static object (inputSystem), installed as
  zoxPlatform::cInput.

  Focus: the window counts as focused while it is shown, not minimised, and
  holds the input or the mouse focus. Keys, mouse buttons, the wheel and
  controller buttons are dropped without focus; typed text is not.

  Grab: while focused and the game wants it, the mouse is in relative mode and
  confined to the window; losing either releases it and re-centres the pointer.

  Controllers: eight slots, one per local player. Slot 0 is opened at Init
  (by the name in the gamepad setting when one is given, "-" keeping it empty),
  every empty slot when a device is added; a slot is closed when its device
  goes away. A device is never held by two slots. Sticks are read once per
  poll through radial dead zones into one STICK_AXES event; the triggers
  become buttons 15 and 16.

  The stick-driven cursor: while the engine shows its cursor, a stick moves a
  virtual cursor (accelerating the longer it is held) that stands in for the
  pointer; the first real mouse motion warps the pointer there and ends it.

  Threads: main thread only, like every SDL call (see zoxPlatformInput).
*/
#include "platform/zoxPlatformInput.h"

#include <cstddef>
#include <cstdint>

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

class zoxPlatformInputSDL : public zoxPlatformInput {
public:
	// SDL axis numbers, in the order of the dead-zone table.
	enum axis_e : int32_t {
		AXIS_LEFTX = 0,
		AXIS_LEFTY = 1,
		AXIS_RIGHTX = 2,
		AXIS_RIGHTY = 3,
		AXIS_TRIGGERLEFT = 4,
		AXIS_TRIGGERRIGHT = 5,
		AXIS_COUNT = 6,
	};
	// The SDL axes read per controller, by dead-zone entry.
	static const int32_t axes[AXIS_COUNT];
	// Dead zones in raw axis units, by entry of axes.
	static int32_t deadzones[AXIS_COUNT];

	// Buttons the triggers are reported as.
	static constexpr int32_t BUTTON_LEFT_TRIGGER = 15;
	static constexpr int32_t BUTTON_RIGHT_TRIGGER = 16;

	struct controllerSlot_s {
		_SDL_GameController* controller = nullptr;
		_SDL_Joystick* joystick = nullptr;
		int32_t instanceId = -1;
		int32_t deviceIndex = -1;
		int16_t previousLeftTrigger = 0;
		int16_t previousRightTrigger = 0;
		int16_t leftTrigger = 0;
		int16_t rightTrigger = 0;
	};

	struct stickOutput_s {
		float x;
		float y;
	};

	zoxPlatformInputSDL() = default;

	bool IsShiftDown(int32_t key) override;
	bool IsCtrlDown(int32_t key) override;
	bool IsAltDown(int32_t key) override;
	bool NativeTextInput() override { return true; }
	void PollInput() override;
	void UpdateGrab() override;
	void UpdateFocus() override;
	void CenterMouse() override;
	void Init() override;
	void ActivateMouse() override;
	void DeactivateMouse() override;
	int32_t TranslateKeyboard(int32_t symbol, int32_t scancode) override { return TranslateKey(symbol, scancode); }
	int32_t TranslateMouse(int32_t button) override { return TranslateMouseButton(button); }
	bool CapslockOn() override;
	bool NumlockOn() override;
	void Shutdown() override;
	void ActivateJoystickDevice(int32_t slot) override;
	int32_t GetNumberOfJoysticks() override;
	const char* GetJoystickName(int32_t deviceIndex) override;
	bool IsValidGamepad(int32_t deviceIndex) override;
	void SetController(int32_t slot, int32_t deviceIndex) override;
	bool JoystickActive(int32_t slot) override;
	bool IsGamepadConnected(int32_t slot) override;
	void WarpMouseToCenter() override;
	bool GamepadsRequired() override { return false; }

	// Translates one SDL event into the queue (or acts on it).
	void GetEvent(const SDL_Event& event);
	// Reads the pointer and queues a motion event when it moved or a button is
	// or was held.
	void ReadMouse();
	// Reads one controller's sticks and triggers (nothing for an empty slot).
	void ReadJoystick(int32_t slot);

	// The pure tables behind the translations.
	// The largest "gameControllerDB.txt" handed to SDL: the community's
	// whole database is under a megabyte.
	static constexpr size_t MAX_CONTROLLER_DB_SIZE = 4u << 20;
	// Hands the text of a mapping file to SDL's mapping reader (the joystick
	// and controller subsystems must be up); a text over the bound is
	// refused with a warning. The number of mappings SDL took, -1 on refusal.
	static int32_t AddControllerMappings(const uint8_t* text, size_t size);
	static int32_t TranslateKey(int32_t symbol, int32_t scancode);
	static int32_t TranslateMouseButton(int32_t button);

	// Radial dead zone and response curve of one stick. Each axis maps from
	// [min, max] to [-1, 1]; within deadzone / max of the centre both outputs
	// are 0, beyond it the direction is kept and the magnitude rises from 0,
	// clamped to -1 ... 1 per axis.
	static stickOutput_s NormBondedAxes(int32_t x, int32_t y, int32_t deadzone, int32_t min, int32_t max);
	// A stick value (-1 ... 1) of the axis a setting names, scaled to
	// -32767 ... 32767 and inverted on request; 0 for an axis outside 0-3.
	static int32_t DesignatedAxis(const float values[4], int32_t axis, bool invert);
	// A trigger's raw value counts only beyond its dead zone.
	static int16_t ApplyTriggerDeadZone(int32_t value, int32_t deadzone);

	bool HasFocus() const { return m_bHasFocus; }
	bool IsGrabbed() const { return m_bGrabbed; }
	const controllerSlot_s& Slot(int32_t slot) const { return m_slots[slot]; }
	bool VirtualCursorActive() const { return m_bVirtualCursor; }
	int32_t VirtualCursorX() const { return m_iCursorX; }
	int32_t VirtualCursorY() const { return m_iCursorY; }

protected:
	// The window's SDL flags (0 without a window). The one place focus is read
	// from, so that tests can stand in for a window manager.
	virtual uint32_t ReadWindowFlags();

	// The focus test of polling, UpdateFocus and window events.
	void TestFocus();
	// Warps the pointer to the window centre, pumps, and drops the relative
	// motion gathered so far.
	void CenterAndDiscardMotion();
	void SetRelativeGrab(bool on);
	void CloseSlot(int32_t slot);
	// Whether a slot holds that device as an attached controller.
	bool DeviceHeld(int32_t deviceIndex) const;
	void ClearControllerFlags();
	void MoveVirtualCursor(int32_t turn, int32_t y, int32_t strafe, int32_t look);
	void QueueTrigger(int32_t slot, int16_t previous, int16_t current, int32_t button);
	void WindowSize(int32_t& width, int32_t& height) const;

	bool m_bHasFocus = false;
	bool m_bGrabbed = false;
	uint8_t m_byLastMouseButtons = 0;
	controllerSlot_s m_slots[MAX_CONTROLLERS];
	// The last input came from this slot's controller.
	bool m_bControllerInput[MAX_CONTROLLERS] = {};
	bool m_bVirtualCursor = false;
	// A warp asked for whose jump has not been read yet.
	bool m_bWarpArriving = false;
	// The pointer was seen where it was parked (main thread only).
	bool m_bParkLanded = false;
	int32_t m_iCursorX = 0;
	int32_t m_iCursorY = 0;
	int32_t m_iCursorPrevX = 0;
	int32_t m_iCursorPrevY = 0;
	// Frames the stick has moved the cursor without a pause.
	int32_t m_iCursorFrames = 0;
};

extern zoxPlatformInputSDL inputSystem;
