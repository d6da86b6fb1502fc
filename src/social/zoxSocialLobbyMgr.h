#pragma once
/*
  zoxSocialLobbyMgr: the list of public lobbies the multiplayer menus show,
  reached through zoxSocialLobbyMgr::cManager. refresh asks the online
  service for the lobbies (of one game mode, or any); the answer makes one
  record per lobby, named "Lobby <id>" until its data arrives, and each data
  update fills its record and raises the changed flag, which the lobby
  browser lowers once it has shown the change.

  States: 1 idle (at first and after a list arrived), 2 requesting, 4 failed,
  5 user not signed in. refresh starts again from 4 and 5; while 2 it is
  ignored.

  Lobby data is written by other machines: it reaches the records only
  through ReadLobbyData, which keeps texts to 255 bytes with control
  characters blanked and reads numbers as plain decimals (0 for anything
  else), so nothing a host writes is used as more than text to show.

  Threads: the service's callbacks run on the main thread inside the social
  manager's Update (which update runs); the operations are called from the
  game thread and from menu key handlers while the game thread is idle. The
  two never overlap.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxSocialLobbyMgr {
public:
	// One listed lobby.
	struct lobby_t {
		uint64_t lobbyId = 0;
		zoxStr name;
		int32_t players = 0;
		int32_t maxPlayers = 0;
		// Not filled from the lobby data: hosts publish the level by name.
		int32_t levelIndex = 0;
		int32_t gameMode = 0;
		zoxStr levelName;
		zoxStr gameModeName;
		zoxStr version;
		zoxStr modList;
		zoxStr pakHash;
	};

	static constexpr int32_t STATE_IDLE = 1;
	static constexpr int32_t STATE_REQUESTING = 2;
	static constexpr int32_t STATE_FAILED = 4;
	static constexpr int32_t STATE_NOT_SIGNED_IN = 5;

	// The lobby data keys a record is filled from, in the order
	// ReadLobbyData takes their values.
	enum dataKey_e : int32_t {
		KEY_NAME,
		KEY_PLAYERS,
		KEY_MAX_PLAYERS,
		KEY_MAP,
		KEY_GAMEMODE,
		KEY_VERSION,
		KEY_PAK_HASH,
		KEY_MOD_LIST,
		KEY_COUNT,
	};
	static const char* const kDataKeys[KEY_COUNT];

	zoxSocialLobbyMgr() = default;
	virtual ~zoxSocialLobbyMgr() = default;

	virtual void Init() {}
	virtual void Shutdown() {}
	// flag true asks for nothing; gameMode 0 lists every mode.
	virtual void refresh(bool, int32_t) {}
	// Lets the service's answers arrive.
	virtual void update() {}
	virtual void Cancel() {}

	virtual int32_t getState() { return m_iState; }
	virtual uint32_t getNumLobbies() { return m_lobbies.Length(); }
	// 0 beyond the count.
	virtual uint64_t getIDAt(uint32_t index) { return index < m_lobbies.Length() ? m_lobbies[index].lobbyId : 0; }
	// index must be below the count.
	virtual lobby_t& getLobby(uint32_t index) { return m_lobbies[index]; }
	virtual bool getLobbyIcon(uint32_t, int32_t&) { return false; }
	// Empty beyond the count.
	virtual zoxStr getLobbyNameAt(uint32_t index) {
		return index < m_lobbies.Length() ? m_lobbies[index].name : zoxStr();
	}
	// "members / limit" as the service counts them now; empty beyond the count.
	virtual zoxStr getPlayerCount(uint32_t) { return zoxStr(); }

	// Fills a record from the raw values of kDataKeys (each terminated; null
	// for a key the lobby lacks). The game-mode name is emptied.
	static void ReadLobbyData(lobby_t& record, const char* const values[KEY_COUNT]);
	// Whether two records hold the same lobby data.
	static bool SameData(const lobby_t& a, const lobby_t& b);
	// A plain decimal number (an optional sign, then digits only) that fits
	// 32 bits; 0 for anything else.
	static int32_t ReadDecimal(const char* text);

	// Raised by each data update that filled a record; the lobby browser
	// lowers it.
	bool m_bChanged = false;

	static zoxSocialLobbyMgr* cManager;

protected:
	zoxArray<lobby_t> m_lobbies;
	int32_t m_iState = STATE_IDLE;
};
