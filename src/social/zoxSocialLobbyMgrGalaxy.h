#pragma once
/*
  zoxSocialLobbyMgrGalaxy: the lobby list over the online service
  (zoxOnline::cApi), the one instance zoxSocialLobbyMgr::cManager points at.
  Init (from the manager's InitSubSystems) registers the lobby data listener
  and the lobby list listener; Shutdown takes both off the service before
  destroying them. Every call to the service is guarded: an error is logged
  to "zoxGalaxy.log", and in Init and refresh it leaves the list failed
  (state 4), so a menu waiting on it stops waiting.

  The data listener is shared with the current lobby: each update is offered
  to it first (the joined lobby's name), then fills the listed records.
*/
#include "social/zoxSocialLobbyMgr.h"

class zoxGalaxyLobbyListListener;
class zoxGalaxyLobbyDataListener;

class zoxSocialLobbyMgrGalaxy final : public zoxSocialLobbyMgr {
public:
	zoxSocialLobbyMgrGalaxy() = default;
	~zoxSocialLobbyMgrGalaxy() override;
	zoxSocialLobbyMgrGalaxy(const zoxSocialLobbyMgrGalaxy&) = delete;
	zoxSocialLobbyMgrGalaxy& operator=(const zoxSocialLobbyMgrGalaxy&) = delete;

	void Init() override;
	void Shutdown() override;
	void refresh(bool flag, int32_t gameMode) override;
	void update() override;
	zoxStr getPlayerCount(uint32_t index) override;

	// --- The service's callbacks (main thread, inside the manager's Update) ---
	void OnLobbyList(uint32_t count, bool ioFailure);
	void OnLobbyData(uint64_t lobbyId, uint64_t memberId);

private:
	bool ImplRefresh(int32_t gameMode);

	// Owned; created by Init, destroyed by Shutdown.
	zoxGalaxyLobbyDataListener* m_pData = nullptr;
	zoxGalaxyLobbyListListener* m_pList = nullptr;
};
