#pragma once
/*
  zoxOnlineLobbyMirror: what the back ends that reach other machines over a
  socket (zoxOnlineLan, zoxOnlineBroker) share: the accessors, the local
  user's id and name, the listeners (their own and the offline service's,
  which keeps the statistics and achievements in the user folder), and the
  getters that answer from a mirror of the lobbies. The mirror itself, and
  how it is filled, is each back end's: Mirror finds a lobby in it.

  Threads: as the back end's (the getters on the main thread, from a mirror
  that changes only inside ProcessData).
*/
#include "social/online/zoxOnline.h"
#include "social/online/zoxOnlineListeners.h"
#include "social/online/zoxOnlineOffline.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class zoxOnlineLobbyMirror : public zoxOnline::IApi,
							 protected zoxOnline::IListenerRegistrar,
							 protected zoxOnline::IUser,
							 protected zoxOnline::IFriends,
							 protected zoxOnline::IMatchmaking,
							 protected zoxOnline::IUtils,
							 protected zoxOnline::INetworking {
public:
	using onlineId_t = zoxOnline::onlineId_t;

	// Where the statistics go (tests); empty: the user folder's file.
	void SetStatsPath(const char* path) { m_offline.SetStatsPath(path); }
	// The user's name; empty: the back end's own choice.
	void SetUserName(const char* name) { m_name = name ? name : ""; }

	zoxOnline::IListenerRegistrar& Registrar() override { return *this; }
	zoxOnline::IUser* User() override { return this; }
	zoxOnline::IFriends* Friends() override { return this; }
	zoxOnline::IMatchmaking* Matchmaking() override { return this; }
	zoxOnline::IStats* Stats() override { return m_offline.Stats(); }
	zoxOnline::IUtils* Utils() override { return this; }
	zoxOnline::INetworking* Networking() override { return this; }

	void Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) override;
	void Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) override;

	bool SignedIn() override { return m_qwLocalId != 0; }
	onlineId_t LocalId() override { return m_qwLocalId; }

	zoxStr PersonaName() override { return zoxStr(m_name.c_str()); }
	void PersonaNameCopy(char* buffer, uint32_t capacity) override { CopyCut(m_name, buffer, capacity); }

	uint32_t MaxMembers(onlineId_t lobby) override;
	uint32_t MemberCount(onlineId_t lobby) override;
	onlineId_t MemberByIndex(onlineId_t lobby, uint32_t index) override;
	onlineId_t Owner(onlineId_t lobby) override;
	zoxStr LobbyData(onlineId_t lobby, const char* key) override;
	void LobbyDataCopy(onlineId_t lobby, const char* key, char* buffer, uint32_t capacity) override;
	void MemberDataCopy(onlineId_t lobby, onlineId_t member, const char* key, char* buffer,
		uint32_t capacity) override;

	int32_t OverlayState() override { return zoxOnline::OVERLAY_NOT_SUPPORTED; }
	bool OverlayVisible() override { return false; }

protected:
	// A lobby as the mirror has it.
	struct lobby_s {
		onlineId_t owner = 0;
		int32_t type = 0;
		uint32_t limit = 0;
		bool joinable = false;
		std::vector<std::pair<onlineId_t, std::string>> members;
		std::map<std::string, std::string> data;
		std::map<onlineId_t, std::map<std::string, std::string>> memberData;
	};

	// The lobby in the back end's mirror, or null.
	virtual const lobby_s* Mirror(onlineId_t lobby) const = 0;

	// text cut to the buffer, which always ends; nothing for no buffer.
	static void CopyCut(const std::string& text, char* buffer, uint32_t capacity);
	// A text from the game; null is empty.
	static std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

	std::string m_name;
	onlineId_t m_qwLocalId = 0;
	zoxOnlineListeners m_listeners;
	// The statistics, with the listeners registered here as well.
	zoxOnlineOffline m_offline;
};
