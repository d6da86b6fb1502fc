#pragma once
/*
  zoxSocialManager: the online-services manager (sign-in, lobbies,
  achievements, presence), reached through zoxSocial::cManager, which is never
  null: until an online service exists it holds a stand-in without one
  (zoxSocialManagerNull).

  Threads: main thread only. Init runs first in main, before the platform
  starts; Update at the start of every pass of the frame loop (every
  online-service callback is delivered from there); Shutdown in the engine's
  shutdown after the heaps "static" and "object" were purged.

  Achievements-disabled flag (bit 0 of the flag byte): set for the rest of the
  run once a cheat is used or a demo is recorded or played; achievements are
  not unlocked while it is set. Read and set on the game thread.

  Named events (Delegate()): "SetPresence" with the presence zoxDict;
  "OnUserNameUpdate" with a user id and its name.
*/
#include "framework/zoxEvent.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxDelegate;
class zoxDict;

// The online services' events on zoxSocialManager::Delegate().
namespace zoxSocialEvents {
inline constexpr zoxEvent<zoxDict> SetPresence{"SetPresence"};
// A lobby member's display name became known: its online user id and name.
inline constexpr zoxEvent<uint64_t, zoxStr> OnUserNameUpdate{"OnUserNameUpdate"};
}

class zoxSocialManager {
public:
	virtual ~zoxSocialManager() = default;

	virtual void Init() = 0;
	virtual void Update() = 0;
	virtual void Shutdown() = 0;
	// The online service's overlay is over the game (the play loop then
	// opens its pause menu). Without a service never.
	virtual bool InOverlay() { return false; }

	static constexpr uint8_t FLAG_ACHIEVEMENTS_DISABLED = 0x1;
	bool AchievementsDisabled() const { return (m_byFlags & FLAG_ACHIEVEMENTS_DISABLED) != 0; }
	void SetAchievementsDisabled(bool disabled) {
		m_byFlags = static_cast<uint8_t>(disabled ? (m_byFlags | FLAG_ACHIEVEMENTS_DISABLED)
												  : (m_byFlags & ~FLAG_ACHIEVEMENTS_DISABLED));
	}

	static zoxDelegate& Delegate();

protected:
	uint8_t m_byFlags = 0;
};

namespace zoxSocial {
extern zoxSocialManager* cManager;
}
