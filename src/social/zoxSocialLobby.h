#pragma once
/*
  zoxSocialLobby: the online lobby this instance is in, reached through
  zoxSocialLobby::cLobby. A network game played through the online service
  meets here: the host creates the lobby, others join it by id (from the
  lobby list, an invitation or a join request), members mark themselves
  ready and choose teams, and the host publishes the game's settings as
  lobby data ("name", zPlayers, zMaxPlayers, zMap, zMapIndex, zGamemode).

  States: 0 none, 1 creating, 2 joining, 3 in a lobby, 4 create failed,
  5 join failed. 0 goes to 1 by createNewLobby and to 2 by joinNewLobby; the
  service's answer (or a local failure) moves 1 to 3 or 4 and 2 to 3 or 5;
  cleanUp (also through leave) returns any state to 0. The network layer
  waits for 3; a lobby screen is shown only for a lobby in state 3.

  Everything read from the lobby (its name, members' ready flags and teams)
  was written by other machines: it arrives as text of at most 255 bytes
  with control characters blanked, and is only ever shown, never used as a
  path, a command or a format.

  Operations the online service does not back (matchmaking, muting, kicks,
  managed packets) keep the neutral defaults below.

  zoxSocialLobbyJoinListener holds one lobby the user asked to join from
  outside the game (an invitation or a join request); the network layer
  turns listen mode on when it starts and polls it.

  Threads: the service's callbacks run on the main thread inside the social
  manager's Update; the operations are called from the game thread and from
  menu key handlers while the game thread is idle. The two never overlap.
*/
#include "framework/zoxStr.h"

#include <cstdint>

struct netAddress_t;
class zoxNetworkPacket;

class zoxSocialLobby {
public:
	enum lobbyAccess_e : int32_t {
		ACCESS_DEFAULT = 0,
		ACCESS_FRIENDS = 1,
		ACCESS_INVISIBLE = 2,
		ACCESS_PRIVATE = 3,
	};

	static constexpr int32_t STATE_UNINITED = 0;
	static constexpr int32_t STATE_CREATING = 1;
	static constexpr int32_t STATE_JOINING = 2;
	static constexpr int32_t STATE_JOINED = 3;
	static constexpr int32_t STATE_CREATE_FAILED = 4;
	static constexpr int32_t STATE_JOIN_FAILED = 5;

	static constexpr int32_t MAX_MEMBERS = 16;
	// Lobby and member data are read into buffers of this size.
	static constexpr int32_t DATA_CAPACITY = 256;

	constexpr zoxSocialLobby() = default;
	virtual ~zoxSocialLobby() = default;

	virtual void setLobbyID(uint64_t lobbyId) { m_qwLobbyID = lobbyId; }
	virtual void Init() {}
	virtual void Shutdown() {}

	virtual void createNewLobby(lobbyAccess_e) {}
	virtual void joinNewLobby(uint64_t) {}
	virtual void createMatchmaking(int32_t) {}
	virtual zoxStr GetMatchmakingStatus() { return zoxStr(); }
	virtual zoxStr GetError() { return zoxStr(); }
	virtual void UpdateMatchmakingMode(int32_t) {}
	virtual bool IsMatchmaking() { return false; }

	virtual void SetPrivacy(lobbyAccess_e) {}
	virtual lobbyAccess_e GetPrivacy() { return ACCESS_PRIVATE; }
	virtual void invite() {}
	virtual void leave() {}
	virtual void cleanUp() {}
	virtual int32_t getState() = 0;
	virtual bool HadError() {
		const int32_t state = getState();
		return state == STATE_CREATE_FAILED || state == STATE_JOIN_FAILED;
	}
	virtual bool isInOverlay() { return m_bInOverlay; }

	virtual int32_t getNumMembers() { return 0; }
	virtual bool userIsOwner() { return false; }
	virtual uint64_t getOwner() { return 0; }
	virtual bool getReadyState() { return false; }
	virtual void setReadyState(bool) {}
	virtual zoxStr getTeam() { return zoxStr(); }
	virtual void setTeam(const char*) {}
	virtual void UpdateGameInfo(const char*, const char*) {}
	virtual void UpdateGameInfo(const char*, int32_t) {}
	virtual zoxStr GetPlayerName(uint64_t userId) = 0;
	virtual uint64_t getUserIDAt(int32_t) { return 0; }
	virtual zoxStr getUserNameAt(int32_t) { return zoxStr(); }
	virtual bool getUserReadyAt(int32_t) { return false; }
	virtual zoxStr getTeamAt(int32_t) { return zoxStr(); }
	virtual bool hasUserID(uint64_t) { return false; }
	virtual zoxStr getName() { return zoxStr(m_szName); }
	virtual uint64_t getLobbyID() { return m_qwLobbyID; }
	virtual void setLobbyName() {}

	virtual void ToggleMute(uint64_t) {}
	virtual void Kick(uint64_t) {}
	virtual zoxStr getLocalUserName() { return zoxStr(); }
	virtual void StartRecieve() {}
	virtual void EndRecieve() {}
	virtual void ProcessMessages() {}
	virtual bool SendManagedPacket(const uint8_t*, int32_t, const netAddress_t&, int32_t) { return false; }
	virtual bool RecieveManagedPacket(zoxNetworkPacket*) { return false; }
	virtual int32_t GetNATInfo() { return -1; }

	static zoxSocialLobby* cLobby;

protected:
	uint64_t m_qwLobbyID = 0;
	int32_t m_iState = STATE_UNINITED;
	lobbyAccess_e m_privacy = ACCESS_DEFAULT;
	bool m_bInOverlay = false;
	char m_szName[DATA_CAPACITY] = {};
};

class zoxSocialLobbyJoinListener {
public:
	constexpr zoxSocialLobbyJoinListener() = default;
	virtual ~zoxSocialLobbyJoinListener() = default;

	virtual void clearJoinRequest() {
		m_bRequest = false;
		m_qwLobbyID = 0;
	}
	virtual bool validateJoinRequest() { return m_bRequest; }
	virtual bool checkGotJoinRequest() { return m_bRequest; }
	virtual uint64_t getLobbyID() { return m_qwLobbyID; }
	virtual void setListenMode(bool listen) { m_bListenMode = listen; }
	virtual bool getListenMode() { return m_bListenMode; }

	// The lobby the user asked to join from outside the game.
	void HoldRequest(uint64_t lobbyId) {
		m_bRequest = true;
		m_qwLobbyID = lobbyId;
	}

	static zoxSocialLobbyJoinListener* cListener;

private:
	bool m_bListenMode = false;
	bool m_bRequest = false;
	uint64_t m_qwLobbyID = 0;
};
