#pragma once
/*
  zoxSocialLobbyGalaxy: the lobby over the online service (zoxOnline::cApi),
  the one instance zoxSocialLobby::cLobby points at. Every call to the
  service is guarded: a missing interface or a service error is logged to
  "zoxGalaxy.log" and the operation answers its neutral value; a create or
  join that cannot be sent ends in state 4 or 5 at once, so no caller waits
  on a lobby that will never exist.

  Init (from the manager's InitSubSystems) registers six listeners: lobby
  created, lobby entered, lobby left, member state, game join requested and
  game invitation received. Shutdown leaves the lobby and takes every one
  off the service before destroying it.

  Invitations and join requests carry a connect text "+connect_lobby <id>"
  from another user: only the decimal number in it is used, and only while
  the join listener listens; a number that does not fit 64 bits is no id.
  The sender and text are dropped once handed over (or not), so a later
  request is never turned away as re-entrant.
*/
#include "social/zoxSocialLobby.h"

class zoxGalaxyLobbyCreatedListener;
class zoxGalaxyLobbyEnteredListener;
class zoxGalaxyLobbyLeftListener;
class zoxGalaxyLobbyMemberStateListener;
class zoxGalaxyGameJoinRequestedListener;
class zoxGalaxyGameInvitationListener;

class zoxSocialLobbyGalaxy final : public zoxSocialLobby {
public:
	constexpr zoxSocialLobbyGalaxy() = default;
	~zoxSocialLobbyGalaxy() override;

	void setLobbyID(uint64_t lobbyId) override;
	void Init() override;
	void Shutdown() override;

	void createNewLobby(lobbyAccess_e access) override;
	void joinNewLobby(uint64_t lobbyId) override;
	zoxStr GetError() override { return zoxStr(m_pszError != nullptr ? m_pszError : ""); }

	void SetPrivacy(lobbyAccess_e access) override;
	lobbyAccess_e GetPrivacy() override;
	void invite() override;
	void leave() override;
	void cleanUp() override;
	int32_t getState() override { return m_iState; }

	int32_t getNumMembers() override;
	bool userIsOwner() override;
	uint64_t getOwner() override;
	bool getReadyState() override;
	void setReadyState(bool ready) override;
	void setTeam(const char* team) override;
	void UpdateGameInfo(const char* key, const char* value) override;
	void UpdateGameInfo(const char* key, int32_t value) override;
	zoxStr GetPlayerName(uint64_t userId) override;
	uint64_t getUserIDAt(int32_t index) override;
	zoxStr getUserNameAt(int32_t index) override;
	bool getUserReadyAt(int32_t index) override;
	zoxStr getTeamAt(int32_t index) override;
	bool hasUserID(uint64_t userId) override;
	void setLobbyName() override;
	zoxStr getLocalUserName() override;

	// The lobby list's data callback hands every lobby data change here: the
	// joined lobby's name is read back from its "name".
	void LobbyDataUpdated(uint64_t lobbyId);

	// --- The service's callbacks (main thread, inside the manager's Update) ---
	void OnLobbyCreated(uint64_t lobbyId, int32_t result);
	void OnLobbyEntered(uint64_t lobbyId, int32_t result);
	// invitation: an invitation received, else a join request from the overlay.
	void OnGameRequest(bool invitation, uint64_t from, const zoxStr& connect);

	// The service lobby type an access level asks for.
	static int32_t LobbyType(lobbyAccess_e access);
	// The lobby id in a connect text: the decimal number that begins at its
	// first digit; 0 without a digit or when the number passes 64 bits.
	static uint64_t ConnectLobbyID(const char* connect);
	// Text another machine wrote, made safe to keep and show: cut to 255
	// bytes at a character boundary, control characters blanked.
	static zoxStr RemoteText(const char* text);

private:
	bool ImplCreateNew();
	bool ImplJoinNew(uint64_t lobbyId);
	void CreateFailed();
	void JoinFailed();
	void RefreshConnectPresence();
	void AbandonLobby(uint64_t lobbyId);
	void SetMemberData(const char* key, const char* value);
	// A member's data value ("" for none or on error), made safe.
	zoxStr MemberData(uint64_t member, const char* key);
	void NotifyJoinListener();

	uint64_t m_qwServiceLobbyID = 0;
	// Why the last create or join failed, for the player; null when it gave
	// no reason.
	const char* m_pszError = nullptr;
	bool m_bPendingRequest = false;
	uint64_t m_qwRequestSender = 0;
	char m_szRequestConnect[DATA_CAPACITY] = {};

	// Owned; created by Init, destroyed by Shutdown (raw so that the lobby
	// stays constant-initialised without the listeners' definitions).
	zoxGalaxyLobbyCreatedListener* m_pCreated = nullptr;
	zoxGalaxyLobbyEnteredListener* m_pEntered = nullptr;
	zoxGalaxyLobbyLeftListener* m_pLeft = nullptr;
	zoxGalaxyLobbyMemberStateListener* m_pMemberState = nullptr;
	zoxGalaxyGameJoinRequestedListener* m_pJoinRequested = nullptr;
	zoxGalaxyGameInvitationListener* m_pInvitation = nullptr;
};
