#pragma once
/*
  What the bike reads and changes of its owner's player record and command,
  in one place: the player and its command change shape on their own, and
  only these few lines follow them.

  Threads: game thread.
*/
#include "core/zoxCvar.h"
#include "game/zoxPlayer.h"
#include "game/zoxPlayerCmd.h"

#include <cstdint>

extern zoxCvar g_playerSkin;

namespace zoxPuppetOwner {

// Action numbers the bike reads beyond the movement ones.
constexpr int32_t ACTION_NITRO = 8;
constexpr int32_t ACTION_HEADLIGHTS = 11;
constexpr int32_t ACTION_REARVIEW = 14;

inline bool Held(const zoxPlayerCmd& command, int32_t action) {
	return command.ActionHeld(action);
}
inline uint32_t HeldTime(const zoxPlayerCmd& command, int32_t action) {
	return action >= 0 && action < zoxPlayerCmd::ACTION_COUNT ? command.m_wHeldTime[action] : 0u;
}
inline bool AnyAction(const zoxPlayerCmd& command) {
	return command.m_wActions != 0;
}
inline float Yaw(const zoxPlayerCmd& command) {
	return command.m_yaw;
}
inline float Pitch(const zoxPlayerCmd& command) {
	return command.m_pitch;
}
// The move stick alone (the keys are actions of their own).
inline float AnalogForward(const zoxPlayerCmd& command) {
	const float value = -static_cast<float>(command.m_iStickY) / zoxPlayerCmd::STICK_RANGE;
	return value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
}
inline float AnalogStrafe(const zoxPlayerCmd& command) {
	const float value = static_cast<float>(command.m_iStickStrafe) / zoxPlayerCmd::STICK_RANGE;
	return value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
}

inline float Nitro(const zoxPlayer& player) {
	return player.m_fNitro;
}
inline void ConsumeNitro(zoxPlayer& player, float amount) {
	player.m_fNitro = player.m_fNitro - amount > 0.0f ? player.m_fNitro - amount : 0.0f;
}
inline int32_t Kills(const zoxPlayer& player) {
	return player.m_kills;
}
inline bool WheelOpen(const zoxPlayer& player) {
	return player.m_bWheelOpen;
}
// The skin the player rides: its own, or the setting's while it has none.
inline zoxStr SkinName(const zoxPlayer& player) {
	return player.m_skinName.IsEmpty() ? g_playerSkin.GetString() : player.m_skinName;
}
inline int32_t Team(const zoxPlayer& player) {
	return player.m_iTeam;
}

}
