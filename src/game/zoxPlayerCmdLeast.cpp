// The least form of the player's command until the bike's flight model
// exists: held actions, their held times, movement from the keys with the
// sticks added, and the raw mouse delta. The flight model may read more.
#include "game/zoxPlayerCmd.h"

#include "core/zoxInputAction.h"
#include "platform/zoxPlatformInput.h"

zoxPlayerCmd zoxPlayerCmd::client[LOCAL_CLIENTS];

namespace {

float Axis(bool positive, bool negative, int32_t stick) {
	float value = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f) + static_cast<float>(stick) / zoxPlayerCmd::STICK_RANGE;
	if (value > 1.0f) {
		value = 1.0f;
	} else if (value < -1.0f) {
		value = -1.0f;
	}
	return value;
}

}

void zoxPlayerCmd::Reset() {
	m_wActions = 0;
	m_fForward = 0.0f;
	m_fStrafe = 0.0f;
	m_fUp = 0.0f;
	m_fRoll = 0.0f;
	m_iMouseDX = 0;
	m_iMouseDY = 0;
	m_yaw = 0.0f;
	m_pitch = 0.0f;
}

void zoxPlayerCmd::BuildCommands(int32_t local) {
	uint16_t mask = 0;
	for (int32_t action = 0; action < ACTION_COUNT; ++action) {
		const bool held = zox::cActions->GetAction(action, local) != 0;
		if (held) {
			mask = static_cast<uint16_t>(mask | (1u << action));
			// Saturates rather than wrapping back to a fresh press.
			if (m_wHeldTime[action] != UINT16_MAX) {
				++m_wHeldTime[action];
			}
		} else {
			m_wHeldTime[action] = 0;
		}
	}
	m_wActions = mask;
	m_fForward = Axis(ActionHeld(ACTION_FORWARD), ActionHeld(ACTION_BACKWARD), -m_iStickY);
	m_fStrafe = Axis(ActionHeld(ACTION_STRAFERIGHT), ActionHeld(ACTION_STRAFELEFT), m_iStickStrafe);
	m_fUp = Axis(ActionHeld(ACTION_MOVEUP), ActionHeld(ACTION_MOVEDOWN), 0);
	m_fRoll = Axis(ActionHeld(ACTION_ROLLRIGHT), ActionHeld(ACTION_ROLLLEFT), 0);
}

void zoxPlayerCmd::ResetJoystickState() {
	m_iStickLook = 0;
	m_iStickTurn = 0;
	m_iStickY = 0;
	m_iStickStrafe = 0;
}

void zoxPlayerCmd::SetJoy(const inputEvent_s* event) {
	if (!event) {
		return;
	}
	m_iStickLook = event->data1;
	m_iStickTurn = event->data2;
	m_iStickY = event->data3;
	m_iStickStrafe = event->data4;
}
