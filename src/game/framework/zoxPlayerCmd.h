#pragma once
/*
  zoxPlayerCmd: one game tick of one player's input, the only thing the bike,
  the weapons and the weapon wheels read of it, and what travels between
  machines in a network game: which of the fifteen input actions are down
  and for how many ticks, how far the bike turns (mouse and turn stick), how
  far it moves on the move stick, and the tick it was built on.

  The session's commands (gameSession_s::commands, one per local slot)
  collect the raw mouse and stick input of each slot during the main
  thread's input dispatch; once per tick the game thread builds the
  finished command (BuildCommands), the game instance copies it into the
  slot's player and, after the tick, Resets the raw half. The held
  counters and the stick values outlive Reset: the counters count across
  ticks, the stick values until the frame is drawn (ResetJoystickState).

  Turning: the mouse sample is scaled by the sensitivity and smoothed over a
  ring of the last four samples (cl_mousesmooth of them); the newest sample
  enters the sum twice while the divisor stays n, so a steady motion turns
  5/4 as far at the default 4, which is how the game has always felt. The
  turn stick is pushed out on the diagonals and shaped by an exponent that
  falls with its sensitivity, then added to the mouse result; the turning
  keys add theirs last.

  Wire form (PackBuffer/UnpackBuffer): the action mask as a varint, then
  yaw, pitch, forward and strafe as raw big-endian floats (zoxPacket's
  forms). Held counters are rebuilt on the receiving side
  (NetRefHeldButtons) from the previous command of the same player.

  Threads: the session's commands are written by the main thread's input
  dispatch while the game thread is idle and built and reset on the game
  thread; no lock.
*/
#include <cstdint>

struct inputEvent_s;
class zoxPacket;

class zoxPlayerCmd {
public:
	static constexpr int32_t NUMINPUTACTIONS = 15;
	static constexpr int32_t LOCAL_CLIENTS = 8;
	// The input actions in the order the game registers them: bit i of
	// m_buttons is action i.
	enum action_e : int32_t {
		ACTION_FIREPRIMARY = 0,
		ACTION_FIRESECONDARY = 1,
		ACTION_FORWARD = 2,
		ACTION_BACKWARD = 3,
		ACTION_STRAFELEFT = 4,
		ACTION_STRAFERIGHT = 5,
		ACTION_MOVEUP = 6,
		ACTION_MOVEDOWN = 7,
		ACTION_NITRO = 8,
		ACTION_ROLLLEFT = 9,
		ACTION_ROLLRIGHT = 10,
		ACTION_HEADLIGHTS = 11,
		ACTION_PRIMARYSELECT = 12,
		ACTION_SECONDARYSELECT = 13,
		ACTION_REARVIEW = 14,
		// The turning keys: input actions declared after the fifteen, but no
		// buttons of the command: held, each turns the bike at cl_keyturnspeed
		// of the turn stick pushed all the way (KEY_TURN), the way the mouse
		// moved that way would (pitching up is the mouse moved away from the
		// player).
		ACTION_TURNLEFT = 15,
		ACTION_TURNRIGHT = 16,
		ACTION_PITCHUP = 17,
		ACTION_PITCHDOWN = 18,
	};
	static constexpr int32_t STICK_RANGE = 32767;
	static constexpr int32_t MOUSE_HISTORY = 4;
	// Mouse counts to radians before sensitivity: 2^-11.
	static constexpr float MOUSE_SCALE = 0.00048828125f;
	// A full turn-stick deflection: 32767 x 2^-19 x 0.75, about 0.046874.
	static constexpr float STICK_TURN_SCALE = 0.75f;
	// A full turn-stick deflection each tick, which a held turning key turns a
	// share of (cl_keyturnspeed).
	static constexpr float KEY_TURN = static_cast<float>(STICK_RANGE) / 524288.0f * STICK_TURN_SCALE;

	// Clears the buttons, the four turn and move values and the raw mouse
	// motion; keeps the held counters, the stick values and the ring.
	void Reset();
	void ResetJoystickState();
	// Takes the stick axes of a stick event (type 5), swapped by
	// cl_swapjoysticks; other events are ignored.
	void SetJoy(const inputEvent_s* event);
	// The action mask and held counters of local slot 0-7.
	void BuildButtons(int32_t slot);
	// Buttons, turning, sticks, turning keys and the tick of local slot 0-7.
	void BuildCommands(int32_t slot);
	void BuildTurning();
	void BuildJoy();
	// Adds the turn of the turning keys held in local slot 0-7.
	void BuildKeyTurning(int32_t slot);
	int32_t ButtonHeldTime(int32_t action) const {
		return action >= 0 && action < NUMINPUTACTIONS ? m_heldTime[action] : 0;
	}
	bool ButtonDown(int32_t action) const {
		return action >= 0 && action < NUMINPUTACTIONS && ((m_buttons >> action) & 1) != 0;
	}
	// Held counters of a command received from the network, from its buttons
	// and the previous command of the same player.
	void NetRefHeldButtons(const zoxPlayerCmd& previous);
	void PackBuffer(zoxPacket& packet) const;
	// A packet that ends early gives 0 for what is missing and leaves its
	// error flag set; the fields not sent stay as they were.
	void UnpackBuffer(zoxPacket& packet);

	uint16_t m_buttons = 0;
	uint16_t m_heldTime[NUMINPUTACTIONS] = {};
	float m_yaw = 0.0f;
	float m_pitch = 0.0f;
	float m_forward = 0.0f;
	float m_strafe = 0.0f;
	uint32_t m_tick = 0;
	int32_t m_mouseX = 0;
	int32_t m_mouseY = 0;
	int32_t m_joyYaw = 0;
	int32_t m_joyPitch = 0;
	int32_t m_joyForward = 0;
	int32_t m_joyStrafe = 0;
	// Recent mouse turn samples (yaw, pitch) for smoothing.
	float m_mouseHistory[MOUSE_HISTORY][2] = {};
	uint32_t m_mouseHistoryIndex = 0;
};
