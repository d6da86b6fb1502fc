#pragma once
/*
  zoxOnlineOffline: the online service of a machine without one, the default.
  One local user, id 0, signed in but never logged on; its name is the one
  the player chose (SetPlayerName), else the system user's (LocalName),
  cut to 29 characters. SignIn succeeds at the next
  ProcessData. Presence lives in memory; the overlay is not supported.
  Statistics and achievements live in the user folder's "onlinestats.txt"
  (zoxOnlineStatsFile.h), read on RequestUserStats and replaced whole on
  Store. A file that does not parse is reported, naming it, and left alone:
  the request and every later store fail rather than overwrite it. No
  matchmaking and no peer-to-peer: those accessors answer null.
*/
#include "social/online/zoxOnline.h"
#include "social/online/zoxOnlineListeners.h"
#include "social/online/zoxOnlineStatsFile.h"

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

class zoxOnlineOffline final : public zoxOnline::IApi,
							   zoxOnline::IListenerRegistrar,
							   zoxOnline::IUser,
							   zoxOnline::IFriends,
							   zoxOnline::IStats,
							   zoxOnline::IUtils {
public:
	using onlineId_t = zoxOnline::onlineId_t;
	static constexpr const char* STATS_FILE = "onlinestats.txt";

	// Where the statistics file lives; empty: the user folder's STATS_FILE.
	void SetStatsPath(const char* path) { m_statsPath = path; }
	zoxStr StatsPath() const;
	// The local user's name cut to 29 characters: chosen when it is not
	// empty, else the system user's: USERNAME, the account's name in the
	// password database, USER, LOGNAME; "Player" when none has one.
	static zoxStr LocalName(const char* chosen = nullptr);
	// The first of the names that is not empty (null counts as empty), cut
	// to 29 characters; "Player" when none is.
	static zoxStr FirstName(const char* const* names, size_t count);

	void Init(const zoxOnline::InitOptions& options) override;
	void ProcessData() override;
	void Shutdown() override;
	zoxOnline::IListenerRegistrar& Registrar() override { return *this; }
	zoxOnline::IUser* User() override { return m_bInitialized ? this : nullptr; }
	zoxOnline::IFriends* Friends() override { return m_bInitialized ? this : nullptr; }
	zoxOnline::IMatchmaking* Matchmaking() override { return nullptr; }
	zoxOnline::IStats* Stats() override { return m_bInitialized ? this : nullptr; }
	zoxOnline::IUtils* Utils() override { return m_bInitialized ? this : nullptr; }
	zoxOnline::INetworking* Networking() override { return nullptr; }
	void SetPlayerName(const char* name) override { m_chosenName = name ? name : ""; }

	void Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) override;
	void Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) override;

	bool SignedIn() override { return true; }
	bool LoggedOn() override { return false; }
	onlineId_t LocalId() override { return 0; }
	void SignIn() override;

	zoxStr PersonaName() override { return LocalName(m_chosenName.c_str()); }
	void PersonaNameCopy(char* buffer, uint32_t capacity) override;
	void FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) override;
	void SetRichPresence(const char* key, const char* value) override;
	void ClearRichPresence() override { m_presence.clear(); }
	void ShowInviteOverlay(const char*) override {}

	void RequestUserStats(onlineId_t user) override;
	int32_t GetStatInt(const char* name) override;
	void SetStatInt(const char* name, int32_t value) override;
	void GetAchievement(const char* key, bool& unlocked, uint32_t& unlockTime) override;
	void SetAchievement(const char* key) override;
	void ClearAchievement(const char* key) override;
	void Store() override;
	zoxStr AchievementDisplayName(const char* key) override { return zoxStr(key); }

	int32_t OverlayState() override { return zoxOnline::OVERLAY_NOT_SUPPORTED; }
	bool OverlayVisible() override { return false; }

	const std::map<zoxStr, zoxStr>& Presence() const { return m_presence; }

private:
	template <class L>
	void Queue(std::function<void(L&)> call) {
		m_listeners.Queue<L>(std::move(call));
	}
	// Reads the file into m_file; false (reported) when it exists and does not parse.
	bool LoadStats();

	bool m_bInitialized = false;
	// The file parsed (or was absent): stores may replace it.
	bool m_bStatsUsable = false;
	zoxStr m_statsPath;
	// The name the player chose; empty: none.
	zoxStr m_chosenName;
	zoxOnline::statsFile_s m_file;
	std::vector<zoxStr> m_unlockedSinceStore;
	std::map<zoxStr, zoxStr> m_presence;
	zoxOnlineListeners m_listeners;
};
