/*
 * Builds a player's command from actions, mouse and stick, and writes it to or reads it from a
 * packet. SetJoy stores the stick axes, and BuildCommands then gathers buttons, mouse turn, stick
 * and turning keys, in that order, into one yaw, pitch, forward and strafe. Buttons and movement
 * are only added to or written when there is input, so Reset has to come between two commands.
 * Hold times are not sent; NetRefHeldButtons works them out again from the previous command.
 */
#include "game/framework/zoxPlayerCmd.h"

#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxGameLocal.h"
#include "network/zoxPacket.h"
#include "platform/zoxPlatformInput.h"

#include <algorithm>
#include <cmath>

namespace {

zoxCvar cl_msensitivityx("cl_msensitivityx", CVF_FLOAT | CVF_CONFIG, "5", 1.0f, 10.0f, "Mouse-X sensitivity");
zoxCvar cl_msensitivityy("cl_msensitivityy", CVF_FLOAT | CVF_CONFIG, "5", 1.0f, 10.0f, "Mouse-Y sensitivity");
zoxCvar cl_mlookinvert("cl_mlookinvert", CVF_BOOL | CVF_CONFIG, "0", "Invert mouse-look");
zoxCvar cl_joyinvertlook("cl_joyinvertlook", CVF_BOOL | CVF_CONFIG, "0", "Invert joystick look");
zoxCvar cl_mousesmooth("cl_mousesmooth", CVF_INT | CVF_CONFIG, "4", 1.0f, 4.0f, "Set smooth mouse threshold");
zoxCvar cl_joylooksensitivity_x("cl_joylooksensitivity_x", CVF_FLOAT | CVF_CONFIG, "0.5", 0.1f, 1.0f,
	"Joystick Look sensitivity (x-axis)");
zoxCvar cl_joylooksensitivity_y("cl_joylooksensitivity_y", CVF_FLOAT | CVF_CONFIG, "0.5", 0.1f, 1.0f,
	"Joystick Look sensitivity (y-axis)");
zoxCvar cl_joymovesensitivity("cl_joymovesensitivity", CVF_FLOAT | CVF_CONFIG, "1", 0.1f, 5.0f,
	"Joystick Move sensitivity");
zoxCvar cl_swapjoysticks("cl_swapjoysticks", CVF_BOOL | CVF_CONFIG, "0", "Swaps joysticks for movement and turning");
// A held turning key turns at this share of the turn stick's full rate:
// all of it spins the bike round too fast to aim with; half turns a quarter
// turn in about a second, as a stick most of the way over does at the
// default look sensitivity.
zoxCvar cl_keyturnspeed("cl_keyturnspeed", CVF_FLOAT | CVF_CONFIG, "0.5", 0.1f, 1.0f,
	"Turning-key speed, as a share of the turn stick's full rate");

// A raw axis value of 32767 counts as full deflection, 1.0.
constexpr float STICK_SCALE = 32767.0f;
// The diagonal push: sin(|1/sqrt(2) - |n|| - (1 - 1/sqrt(2))) is negative
// only where |n| lies between sqrt(2) - 1 and 1, most at 45 degrees.
constexpr float DIAGONAL = 0.70710677f;
constexpr float DIAGONAL_OFFSET = 0.29289323f;

// Moves a component away from zero by the size of s. At 45 degrees normalised is 0.7071 and s is
// sin(-0.2929), about -0.2887, so 0.5 becomes 0.7887 and -0.5 becomes -0.7887. Along an axis s is
// not meaningfully below zero and the component stays.
float PushOutward(float component, float normalised) {
	const float s = std::sin(std::fabs(DIAGONAL - std::fabs(normalised)) - DIAGONAL_OFFSET);
	if (s < 0.0f) {
		if (component > 0.0f) {
			return component - s;
		}
		if (component < 0.0f) {
			return component + s;
		}
	}
	return component;
}

// Turn of one stick axis: the deflection raised to the response exponent.
float StickTurn(float value, float exponent) {
	// The power is taken of the absolute value, since a negative base with a fractional exponent
	// gives NaN; the sign is put back at the end.
	const float sign = value > 0.0f ? 1.0f : -1.0f;
	float shaped = std::pow(std::fabs(value / STICK_SCALE), exponent);
	// PushOutward can carry an axis past full deflection, so the result is held to the full turn
	// rate.
	if (shaped > 1.0f) {
		shaped = 1.0f;
	}
	return sign * shaped * STICK_SCALE * (1.0f / 524288.0f) * zoxPlayerCmd::STICK_TURN_SCALE;
}

float ClampUnit(float value) {
	return value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
}

}

// Hold times, mouse history and stick axes are left alone, as they carry over from one command to
// the next.
void zoxPlayerCmd::Reset() {
	m_buttons = 0;
	m_yaw = 0.0f;
	m_pitch = 0.0f;
	m_forward = 0.0f;
	m_strafe = 0.0f;
	m_mouseX = 0;
	m_mouseY = 0;
}

void zoxPlayerCmd::ResetJoystickState() {
	m_joyYaw = 0;
	m_joyPitch = 0;
	m_joyForward = 0;
	m_joyStrafe = 0;
}

void zoxPlayerCmd::SetJoy(const inputEvent_s* event) {
	if (!event || event->type != inputEvent_s::STICK_AXES) {
		return;
	}
	// With the sticks swapped, data1 and data3 change sign as well as role, because pitch and
	// forward read their vertical axes in opposite senses.
	if (cl_swapjoysticks.GetBool()) {
		m_joyYaw = event->data4;
		m_joyPitch = -event->data3;
		m_joyStrafe = event->data2;
		m_joyForward = -event->data1;
	} else {
		m_joyYaw = event->data2;
		m_joyPitch = event->data1;
		m_joyForward = event->data3;
		m_joyStrafe = event->data4;
	}
}

void zoxPlayerCmd::BuildButtons(int32_t slot) {
	for (int32_t action = 0; action < NUMINPUTACTIONS; ++action) {
		if (zox::cActions->GetAction(action, slot) != 0) {
			// The action's number is its bit: action 3 sets 8. Bits are only ever set here, and
			// the mask is 16 bits wide, so an action numbered 16 or more would have no bit.
			m_buttons = static_cast<uint16_t>(m_buttons | (1u << action));
			m_heldTime[action] = static_cast<uint16_t>(m_heldTime[action] + 1);
		} else {
			m_heldTime[action] = 0;
		}
	}
}

void zoxPlayerCmd::BuildCommands(int32_t slot) {
	BuildButtons(slot);
	// BuildTurning must come before the next two calls: it assigns yaw and pitch, while they add
	// to them.
	BuildTurning();
	BuildJoy();
	BuildKeyTurning(slot);
	m_tick = zoxGame::cLocal ? static_cast<uint32_t>(zoxGame::cLocal->GetTickCount()) : 0;
}

void zoxPlayerCmd::BuildTurning() {
	m_yaw = static_cast<float>(m_mouseX) * cl_msensitivityx.GetFloat() * MOUSE_SCALE;
	m_pitch = static_cast<float>(m_mouseY) * cl_msensitivityy.GetFloat() * MOUSE_SCALE;
	if (cl_mlookinvert.GetBool()) {
		m_pitch = -m_pitch;
	}
	// The unsmoothed turn is stored, after sensitivity and inversion, so the averages are not fed
	// back into later ones.
	float* newest = m_mouseHistory[m_mouseHistoryIndex % MOUSE_HISTORY];
	newest[0] = m_yaw;
	newest[1] = m_pitch;

	int32_t samples = cl_mousesmooth.GetInt();
	if (samples < 1 || samples > MOUSE_HISTORY) {
		samples = samples < 1 ? 1 : MOUSE_HISTORY;
		// The corrected count is written back, so the setting itself ends up in range too.
		cl_mousesmooth.Set(samples);
	}
	if (samples == 1) {
		return;
	}
	for (int32_t k = 0; k < samples; ++k) {
		// Steps back from the newest sample. At index 0 the unsigned subtraction wraps round, and
		// the remainder still lands on the preceding slot as long as MOUSE_HISTORY is a power of
		// two.
		const float* sample = m_mouseHistory[(m_mouseHistoryIndex - static_cast<uint32_t>(k)) % MOUSE_HISTORY];
		m_yaw += sample[0];
		m_pitch += sample[1];
	}
	m_yaw /= static_cast<float>(samples);
	m_pitch /= static_cast<float>(samples);
	m_mouseHistoryIndex += 1;
}

void zoxPlayerCmd::BuildJoy() {
	float a = static_cast<float>(m_joyYaw) / STICK_SCALE;
	float b = static_cast<float>(m_joyPitch) / STICK_SCALE;
	const float length = std::sqrt(a * a + b * b);
	// A centred stick has length 0; its zeros are used as they are instead of being divided by it.
	const float na = length != 0.0f ? a / length : a;
	const float nb = length != 0.0f ? b / length : b;
	a = PushOutward(a, na);
	b = PushOutward(b, nb);
	m_joyYaw = static_cast<int32_t>(a * STICK_SCALE);
	m_joyPitch = static_cast<int32_t>(b * STICK_SCALE);

	float pitch = static_cast<float>(m_joyPitch);
	if (cl_joyinvertlook.GetBool()) {
		pitch = -pitch;
	}
	// Sensitivity sets the response exponent: 1 gives 1, a straight line, and the default 0.5
	// gives 8.5. Half deflection then turns at 0.5 to the power 8.5, about 0.3 percent of the full
	// rate, which leaves fine control near the centre.
	const float exponentX = (1.0f - cl_joylooksensitivity_x.GetFloat()) * 15.0f + 1.0f;
	const float exponentY = (1.0f - cl_joylooksensitivity_y.GetFloat()) * 15.0f + 1.0f;
	if (m_joyYaw != 0) {
		m_yaw += StickTurn(static_cast<float>(m_joyYaw), exponentX);
	}
	if (m_joyPitch != 0) {
		m_pitch += StickTurn(pitch, exponentY);
	}
	const float move = cl_joymovesensitivity.GetFloat();
	// A centred axis leaves forward as it was, which is 0 after Reset.
	if (m_joyForward != 0) {
		// A sensitivity above 1 reaches full speed early: at 5, a stick 0.4 of the way over gives
		// 2, held to 1.
		m_forward = ClampUnit(move * static_cast<float>(m_joyForward) / STICK_SCALE);
	}
	if (m_joyStrafe != 0) {
		m_strafe = ClampUnit(move * static_cast<float>(m_joyStrafe) / STICK_SCALE);
	}
}

void zoxPlayerCmd::BuildKeyTurning(int32_t slot) {
	// A hand-edited configuration may hold anything: kept to the setting's range.
	const float speed = std::clamp(cl_keyturnspeed.GetFloat(), cl_keyturnspeed.GetMin(), cl_keyturnspeed.GetMax());
	const float turn = KEY_TURN * speed;
	const auto held = [slot, turn](int32_t action) { return zox::cActions->GetAction(action, slot) != 0 ? turn : 0.0f; };
	// Opposite keys held together cancel out, and the turn comes on top of what mouse and stick
	// have given.
	m_yaw += held(ACTION_TURNRIGHT) - held(ACTION_TURNLEFT);
	m_pitch += held(ACTION_PITCHDOWN) - held(ACTION_PITCHUP);
}

// Needs the buttons of this command to be in place already. An action held for 7 commands and
// still down becomes 8; one that is up goes back to 0.
void zoxPlayerCmd::NetRefHeldButtons(const zoxPlayerCmd& previous) {
	for (int32_t action = 0; action < NUMINPUTACTIONS; ++action) {
		m_heldTime[action] = ButtonDown(action) ? static_cast<uint16_t>(previous.m_heldTime[action] + 1) : 0;
	}
}

// UnpackBuffer must read the same fields in the same order and encoding. The tick and the hold
// times are not written.
void zoxPlayerCmd::PackBuffer(zoxPacket& packet) const {
	packet.Write7bitEncode(m_buttons);
	packet.WriteFloat(m_yaw);
	packet.WriteFloat(m_pitch);
	packet.WriteFloat(m_forward);
	packet.WriteFloat(m_strafe);
}

void zoxPlayerCmd::UnpackBuffer(zoxPacket& packet) {
	// Only the low 16 bits are kept, the width of the mask that BuildButtons fills.
	m_buttons = static_cast<uint16_t>(packet.Read7bitEncode());
	m_yaw = packet.ReadFloat();
	m_pitch = packet.ReadFloat();
	m_forward = packet.ReadFloat();
	m_strafe = packet.ReadFloat();
}
