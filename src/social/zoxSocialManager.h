#pragma once
/*
  zoxSocialManager: the online-services manager (sign-in, lobbies,
  achievements, presence), reached through zoxSocial::cManager, which is never
  null. It starts the online service (zoxOnline::cApi), signs the user in,
  runs the service's callbacks and reports its overlay. Its one
  implementation, zoxSocialManagerGalaxy, never lets a service error out:
  each is logged to "zoxGalaxy.log" and the operation answers false, 0 or
  nothing. A service that does not start leaves the manager uninitialised
  and the game runs without it.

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

	// True when the service started; the user's sign-in completes later,
	// inside an Update.
	virtual bool Init() = 0;
	virtual void Shutdown() = 0;
	virtual void OpenProfile(uint64_t userId) = 0;
	// One processing step of the service: every callback runs in here.
	virtual void Update() = 0;
	virtual bool Initialized() = 0;
	// The online service's overlay is over the game (the play loop then
	// opens its pause menu). Without a service never.
	virtual bool InOverlay() = 0;
	virtual bool OverlayNeedsPresent() = 0;
	virtual void InitSubSystems() = 0;
	virtual void ShutdownSubSystems() = 0;
	virtual void SignIn() = 0;

	// Run by Init before the service starts: the network layer installs its
	// peer-to-peer transport here, so this layer need not know it.
	using installer_t = void (*)();
	static void SetPeerTransportInstaller(installer_t install) { s_installPeerTransport = install; }
	static installer_t PeerTransportInstaller() { return s_installPeerTransport; }

	static constexpr uint8_t FLAG_ACHIEVEMENTS_DISABLED = 0x1;
	bool AchievementsDisabled() const { return (m_byFlags & FLAG_ACHIEVEMENTS_DISABLED) != 0; }
	void SetAchievementsDisabled(bool disabled) {
		m_byFlags = static_cast<uint8_t>(disabled ? (m_byFlags | FLAG_ACHIEVEMENTS_DISABLED)
												  : (m_byFlags & ~FLAG_ACHIEVEMENTS_DISABLED));
	}

	static zoxDelegate& Delegate();

protected:
	static inline installer_t s_installPeerTransport = nullptr;
	uint8_t m_byFlags = 0;
};

namespace zoxSocial {
extern zoxSocialManager* cManager;
}
