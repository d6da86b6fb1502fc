#pragma once
/*
  zoxPlayerCmd: one tick of a player's input. Each local client has a static
  input command (client[0..7]) that the game builds every tick from the
  input-action states of that client's set (BuildCommands) and copies into
  its player's current command.

  Layout: a 16-bit action mask (bit n: action n held, 15 actions), fifteen
  16-bit held-time counters (ticks the action has been held, 0 when
  released), then twelve 32-bit words: the four movement values (forward,
  strafe, up, roll; -1 to 1), the raw mouse delta x and y, the four stick
  axes of the last controller event (look, turn, y, strafe; -32767 to
  32767) and two spare words. Reset clears the mask, the movement values and
  the mouse delta; ResetJoystickState clears the stick axes.

  Threads: the client commands are built and reset on the game thread; the
  mouse delta and stick axes are stored on the main thread during event
  dispatch while the game thread is idle.
*/
#include <cstdint>

struct inputEvent_s;

class zoxPlayerCmd {
public:
	static constexpr int32_t ACTION_COUNT = 15;
	static constexpr int32_t LOCAL_CLIENTS = 8;
	// Action numbers whose held state moves the bike.
	enum action_e : int32_t {
		ACTION_FORWARD = 2,
		ACTION_BACKWARD = 3,
		ACTION_STRAFELEFT = 4,
		ACTION_STRAFERIGHT = 5,
		ACTION_MOVEUP = 6,
		ACTION_MOVEDOWN = 7,
		ACTION_ROLLLEFT = 9,
		ACTION_ROLLRIGHT = 10,
	};
	static constexpr float STICK_RANGE = 32767.0f;

	void Reset();
	// From the input actions of the client's set and its stick axes.
	void BuildCommands(int32_t local);
	void ResetJoystickState();
	// Keeps the stick axes of a stick event.
	void SetJoy(const inputEvent_s* event);

	bool ActionHeld(int32_t action) const { return action >= 0 && action < ACTION_COUNT && (m_wActions >> action) & 1; }

	uint16_t m_wActions = 0;
	uint16_t m_wHeldTime[ACTION_COUNT] = {};
	float m_fForward = 0.0f;
	float m_fStrafe = 0.0f;
	float m_fUp = 0.0f;
	float m_fRoll = 0.0f;
	int32_t m_iMouseDX = 0;
	int32_t m_iMouseDY = 0;
	int32_t m_iStickLook = 0;
	int32_t m_iStickTurn = 0;
	int32_t m_iStickY = 0;
	int32_t m_iStickStrafe = 0;
	int32_t m_iSpare[2] = {};
	// This tick's turn to the side and up or down (mouse and turn stick).
	float m_yaw = 0.0f;
	float m_pitch = 0.0f;

	static zoxPlayerCmd client[LOCAL_CLIENTS];
};
