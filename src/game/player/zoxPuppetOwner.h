#pragma once
/*
  What the bike reads and changes of its owner's player record and command,
  in one place: the player and its command change shape on their own, and
  only these few lines follow them.

  Threads: game thread.
*/
#include "core/zoxCvar.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxPlayerCmd.h"

#include <cstdint>

extern zoxCvar g_playerSkin;

namespace zoxPuppetOwner {

// Action numbers the bike reads beyond the movement ones.
constexpr int32_t ACTION_NITRO = zoxPlayerCmd::ACTION_NITRO;
constexpr int32_t ACTION_HEADLIGHTS = zoxPlayerCmd::ACTION_HEADLIGHTS;
constexpr int32_t ACTION_REARVIEW = zoxPlayerCmd::ACTION_REARVIEW;

inline bool Held(const zoxPlayerCmd& command, int32_t action) {
	return command.ButtonDown(action);
}
inline uint32_t HeldTime(const zoxPlayerCmd& command, int32_t action) {
	return static_cast<uint32_t>(command.ButtonHeldTime(action));
}
inline bool AnyAction(const zoxPlayerCmd& command) {
	return command.m_buttons != 0;
}
inline float Yaw(const zoxPlayerCmd& command) {
	return command.m_yaw;
}
inline float Pitch(const zoxPlayerCmd& command) {
	return command.m_pitch;
}
// The move stick alone (the keys are actions of their own).
inline float AnalogForward(const zoxPlayerCmd& command) {
	return command.m_forward;
}
inline float AnalogStrafe(const zoxPlayerCmd& command) {
	return command.m_strafe;
}

inline float Nitro(const zoxPlayer& player) {
	return player.m_nitro;
}
inline void ConsumeNitro(zoxPlayer& player, float amount) {
	player.ConsumeNitro(amount);
}
inline int32_t Kills(const zoxPlayer& player) {
	return player.m_kills;
}
inline bool WheelOpen(const zoxPlayer& player) {
	return player.m_bWheelOpen;
}
// The skin the player rides: its own, or the setting's while it has none.
inline zoxStr SkinName(const zoxPlayer& player) {
	return player.m_skin.IsEmpty() ? g_playerSkin.GetString() : player.m_skin;
}
inline int32_t Team(const zoxPlayer& player) {
	return player.m_team;
}

}
