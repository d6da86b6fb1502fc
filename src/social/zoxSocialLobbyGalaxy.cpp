#include "social/zoxSocialLobbyGalaxy.h"

#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialSignIn.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* CONNECT_FORMAT = "+connect_lobby %" PRIu64;
constexpr const char* KEY_NAME = "name";
constexpr const char* KEY_READY = "ready";
constexpr const char* KEY_TEAM = "ctcteam";
constexpr const char* TEAM_AUTO = "Auto";
// Lobbies are peer-to-peer meshes on the service.
constexpr int32_t LOBBY_TOPOLOGY = 2;

zoxOnline::IMatchmaking* Matchmaking() {
	return zoxOnline::cApi->Matchmaking();
}

}

// The created and entered listeners remember whether an answer is awaited,
// so a stray answer is told from the one asked for.
class zoxGalaxyLobbyCreatedListener final : public zoxOnline::ILobbyCreatedListener {
public:
	explicit zoxGalaxyLobbyCreatedListener(zoxSocialLobbyGalaxy& lobby) : m_lobby(lobby) {}
	void OnLobbyCreated(zoxOnline::onlineId_t lobby, int32_t result) override { m_lobby.OnLobbyCreated(lobby, result); }
	bool m_bInRequest = false;

private:
	zoxSocialLobbyGalaxy& m_lobby;
};

class zoxGalaxyLobbyEnteredListener final : public zoxOnline::ILobbyEnteredListener {
public:
	explicit zoxGalaxyLobbyEnteredListener(zoxSocialLobbyGalaxy& lobby) : m_lobby(lobby) {}
	void OnLobbyEntered(zoxOnline::onlineId_t lobby, int32_t result) override { m_lobby.OnLobbyEntered(lobby, result); }
	bool m_bInRequest = false;

private:
	zoxSocialLobbyGalaxy& m_lobby;
};

class zoxGalaxyLobbyLeftListener final : public zoxOnline::ILobbyLeftListener {
public:
	void OnLobbyLeft(zoxOnline::onlineId_t, int32_t) override {}
};

class zoxGalaxyLobbyMemberStateListener final : public zoxOnline::ILobbyMemberStateListener {
public:
	void OnLobbyMemberStateChanged(zoxOnline::onlineId_t, zoxOnline::onlineId_t, uint32_t) override {}
};

class zoxGalaxyGameJoinRequestedListener final : public zoxOnline::IGameJoinRequestedListener {
public:
	explicit zoxGalaxyGameJoinRequestedListener(zoxSocialLobbyGalaxy& lobby) : m_lobby(lobby) {}
	void OnGameJoinRequested(zoxOnline::onlineId_t from, const zoxStr& connect) override {
		m_lobby.OnGameRequest(false, from, connect);
	}

private:
	zoxSocialLobbyGalaxy& m_lobby;
};

class zoxGalaxyGameInvitationListener final : public zoxOnline::IGameInvitationReceivedListener {
public:
	explicit zoxGalaxyGameInvitationListener(zoxSocialLobbyGalaxy& lobby) : m_lobby(lobby) {}
	void OnGameInvitationReceived(zoxOnline::onlineId_t from, const zoxStr& connect) override {
		m_lobby.OnGameRequest(true, from, connect);
	}

private:
	zoxSocialLobbyGalaxy& m_lobby;
};

namespace {

template <class L>
void RegisterListener(L*& owned, std::unique_ptr<L> fresh) {
	if (owned) {
		return;
	}
	owned = fresh.release();
	L* listener = owned;
	zoxGalaxyUtils::GuardedVoid([listener] { zoxOnline::cApi->Registrar().Register(L::TYPE, listener); });
}

// Taken off the service before it is destroyed, so it is never called after.
template <class L>
void DropListener(L*& owned) {
	if (!owned) {
		return;
	}
	L* listener = owned;
	zoxGalaxyUtils::GuardedVoid([listener] { zoxOnline::cApi->Registrar().Unregister(L::TYPE, listener); });
	owned = nullptr;
	delete listener;
}

}

zoxSocialLobbyGalaxy::~zoxSocialLobbyGalaxy() {
	// At process exit the service may be gone: free without asking it.
	delete m_pCreated;
	delete m_pEntered;
	delete m_pLeft;
	delete m_pMemberState;
	delete m_pJoinRequested;
	delete m_pInvitation;
}

int32_t zoxSocialLobbyGalaxy::LobbyType(lobbyAccess_e access) {
	switch (access) {
	case ACCESS_FRIENDS:
		return zoxOnline::LOBBY_FRIENDS;
	case ACCESS_INVISIBLE:
		return zoxOnline::LOBBY_INVISIBLE;
	case ACCESS_PRIVATE:
		return zoxOnline::LOBBY_PRIVATE;
	default:
		return zoxOnline::LOBBY_PUBLIC;
	}
}

uint64_t zoxSocialLobbyGalaxy::ConnectLobbyID(const char* connect) {
	if (!connect) {
		return 0;
	}
	const char* start = connect;
	while (*start && (*start < '0' || *start > '9')) {
		++start;
	}
	const char* end = start;
	while (*end >= '0' && *end <= '9') {
		++end;
	}
	if (start == end) {
		return 0;
	}
	return zoxGalaxyUtils::StringToGalaxyID(zoxStr(start, static_cast<size_t>(end - start)));
}

zoxStr zoxSocialLobbyGalaxy::RemoteText(const char* text) {
	return zoxGalaxyUser::CutName(text ? text : "", DATA_CAPACITY - 1);
}

void zoxSocialLobbyGalaxy::setLobbyID(uint64_t lobbyId) {
	m_qwLobbyID = lobbyId;
	m_qwServiceLobbyID = lobbyId;
}

void zoxSocialLobbyGalaxy::Init() {
	RegisterListener(m_pCreated, std::make_unique<zoxGalaxyLobbyCreatedListener>(*this));
	RegisterListener(m_pEntered, std::make_unique<zoxGalaxyLobbyEnteredListener>(*this));
	RegisterListener(m_pLeft, std::make_unique<zoxGalaxyLobbyLeftListener>());
	RegisterListener(m_pMemberState, std::make_unique<zoxGalaxyLobbyMemberStateListener>());
	RegisterListener(m_pJoinRequested, std::make_unique<zoxGalaxyGameJoinRequestedListener>(*this));
	RegisterListener(m_pInvitation, std::make_unique<zoxGalaxyGameInvitationListener>(*this));
}

void zoxSocialLobbyGalaxy::Shutdown() {
	leave();
	DropListener(m_pInvitation);
	DropListener(m_pJoinRequested);
	DropListener(m_pEntered);
	DropListener(m_pCreated);
	DropListener(m_pLeft);
	DropListener(m_pMemberState);
	m_bPendingRequest = false;
	m_qwRequestSender = 0;
	m_szRequestConnect[0] = '\0';
}

// --- Create and join ---

void zoxSocialLobbyGalaxy::createNewLobby(lobbyAccess_e access) {
	if (m_iState != STATE_UNINITED) {
		zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::CreateNew: cannot create (not in STATE_UNINITED)\n");
		return;
	}
	m_pszError = nullptr;
	if (!m_pCreated) {
		m_iState = STATE_CREATE_FAILED;
		m_pszError = "the online service is not running";
		zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::CreateNew: cannot create (invalid LobbyCreatedListener)\n");
		return;
	}
	if (m_pCreated->m_bInRequest) {
		zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::CreateNew: cannot create (already in request)\n");
		m_pszError = "a lobby is already being made";
		CreateFailed();
		return;
	}
	m_iState = STATE_CREATING;
	m_pCreated->m_bInRequest = true;
	m_privacy = access;
	if (!ImplCreateNew()) {
		CreateFailed();
	}
}

bool zoxSocialLobbyGalaxy::ImplCreateNew() {
	return zoxGalaxyUtils::Guarded(false, [this] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		if (!matchmaking) {
			zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::ImplCreateNew: invalid Matchmaking() interface\n");
			m_pszError = "the online service offers no lobbies";
			return false;
		}
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		if (!user || !user->SignedIn()) {
			zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::ImplCreateNew: user is not signed in\n");
			m_pszError = "not signed in to the online service (playing offline)";
			return false;
		}
		matchmaking->CreateLobby(LobbyType(m_privacy), MAX_MEMBERS, true, LOBBY_TOPOLOGY);
		zoxGalaxyUtils::Inform("Creating new lobby\n");
		return true;
	});
}

void zoxSocialLobbyGalaxy::CreateFailed() {
	m_iState = STATE_CREATE_FAILED;
	if (m_pCreated) {
		m_pCreated->m_bInRequest = false;
	}
	zoxGalaxyUtils::Log("Lobby create failed, invoked error handler\n");
}

void zoxSocialLobbyGalaxy::OnLobbyCreated(uint64_t lobbyId, int32_t result) {
	if (!m_pCreated || !m_pCreated->m_bInRequest) {
		zoxGalaxyUtils::Log("Unexpected LobbyCreatedListener callback (not in request)\n");
		return;
	}
	m_pCreated->m_bInRequest = false;
	if (m_iState != STATE_CREATING) {
		zoxGalaxyUtils::Log("Unexpected LobbyCreatedListener callback (not in STATE_CREATING)\n");
		AbandonLobby(result == 0 ? lobbyId : 0);
		return;
	}
	if (result == 1) {
		m_iState = STATE_CREATE_FAILED;
		m_pszError = "the online service refused the lobby";
		zoxGalaxyUtils::Log("Lobby creation failed due to negative API result\n");
	} else if (result == 0 && lobbyId != 0) {
		setLobbyID(lobbyId);
		m_iState = STATE_JOINED;
		zoxGalaxyUtils::Inform("Successfully created lobby %" PRIu64 "\n", lobbyId);
		setLobbyName();
	} else if (result == 0) {
		m_iState = STATE_CREATE_FAILED;
		m_pszError = "the online service made no lobby";
		zoxGalaxyUtils::Log("Lobby creation failed due to invalid lobby ID\n");
	} else {
		// No later answer comes for this request: waiting in "creating" would
		// hold the host on a lobby that never exists.
		m_iState = STATE_CREATE_FAILED;
		m_pszError = "the online service gave an unknown answer";
		zoxGalaxyUtils::Log("Lobby creation failed with result %d\n", result);
	}
	RefreshConnectPresence();
}

void zoxSocialLobbyGalaxy::joinNewLobby(uint64_t lobbyId) {
	if (m_iState != STATE_UNINITED) {
		zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::JoinNew: cannot join (already in a lobby?)\n");
		return;
	}
	m_pszError = nullptr;
	if (lobbyId == 0) {
		zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::JoinNew: cannot join (invalid lobby id %" PRIu64 ")\n", lobbyId);
		return;
	}
	if (!m_pEntered) {
		zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::JoinNew: cannot join (invalid LobbyEnteredListener instance\n");
		return;
	}
	if (m_pEntered->m_bInRequest) {
		zoxGalaxyUtils::Log("GGSLobby_joinNew: cannot join (already in a join request)\n");
		JoinFailed();
		return;
	}
	m_iState = STATE_JOINING;
	m_pEntered->m_bInRequest = true;
	if (!ImplJoinNew(lobbyId)) {
		JoinFailed();
	}
}

bool zoxSocialLobbyGalaxy::ImplJoinNew(uint64_t lobbyId) {
	return zoxGalaxyUtils::Guarded(false, [this, lobbyId] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		if (!matchmaking) {
			zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::ImplJoinNew: invalid Matchmaking() interface\n");
			return false;
		}
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		if (!user || !user->SignedIn()) {
			zoxGalaxyUtils::Log("zoxSocialLobbyGalaxy::ImplJoinNew: user is not signed in\n");
			m_pszError = "not signed in to the online service (playing offline)";
			return false;
		}
		matchmaking->JoinLobby(lobbyId);
		zoxGalaxyUtils::Inform("Joining lobby %" PRIu64 "\n", lobbyId);
		return true;
	});
}

void zoxSocialLobbyGalaxy::JoinFailed() {
	m_iState = STATE_JOIN_FAILED;
	if (m_pEntered) {
		m_pEntered->m_bInRequest = false;
	}
	zoxGalaxyUtils::Log("Lobby join failed, invoked error handler.\n");
}

void zoxSocialLobbyGalaxy::OnLobbyEntered(uint64_t lobbyId, int32_t result) {
	if (!m_pEntered || !m_pEntered->m_bInRequest) {
		// The service also reports entering the lobby one has just created.
		zoxGalaxyUtils::Inform("Ignoring LobbyEnteredListener callback (not in request) - not an error if creating\n");
		return;
	}
	m_pEntered->m_bInRequest = false;
	if (m_iState != STATE_JOINING) {
		zoxGalaxyUtils::Log("Unexpected LobbyEnteredListener callback (not in STATE_JOINING)\n");
		AbandonLobby(result == zoxOnline::LOBBY_ENTER_SUCCESS ? lobbyId : 0);
		return;
	}
	if (result != zoxOnline::LOBBY_ENTER_SUCCESS) {
		const char* text = "Unknown error code";
		switch (result) {
		case zoxOnline::LOBBY_ENTER_DOES_NOT_EXIST:
			text = "Lobby does not exist";
			break;
		case zoxOnline::LOBBY_ENTER_FULL:
			text = "Lobby is full";
			break;
		case zoxOnline::LOBBY_ENTER_ERROR:
			text = "Generic lobby error";
			break;
		default:
			break;
		}
		m_iState = STATE_JOIN_FAILED;
		m_pszError = text;
		zoxGalaxyUtils::Log("Lobby join failed: %s (%d)\n", text, result);
	} else if (lobbyId != 0) {
		setLobbyID(lobbyId);
		m_iState = STATE_JOINED;
		zoxGalaxyUtils::Inform("Successfully joined lobby %" PRIu64 "\n", lobbyId);
	} else {
		m_iState = STATE_JOIN_FAILED;
		zoxGalaxyUtils::Log("Lobby join failed due to invalid lobby ID\n");
	}
	RefreshConnectPresence();
}

// --- Name, presence, leaving ---

void zoxSocialLobbyGalaxy::setLobbyName() {
	const zoxStr profile = zoxSocial::cSignIn->ProfileName(0);
	std::snprintf(m_szName, sizeof(m_szName), "%s's lobby", profile.c_str());
	zoxGalaxyUtils::GuardedVoid([this] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		if (!matchmaking) {
			zoxGalaxyUtils::Log("Invalid Matchmaking interface\n");
			return;
		}
		matchmaking->SetLobbyData(m_qwServiceLobbyID, KEY_NAME, m_szName);
		zoxGalaxyUtils::Inform("Set lobby %" PRIu64 " name to '%s'\n", m_qwServiceLobbyID, m_szName);
	});
}

void zoxSocialLobbyGalaxy::LobbyDataUpdated(uint64_t lobbyId) {
	if (m_iState != STATE_JOINED || lobbyId == 0 || lobbyId != m_qwLobbyID) {
		return;
	}
	zoxGalaxyUtils::GuardedVoid([this] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		if (!matchmaking) {
			return;
		}
		char buffer[DATA_CAPACITY] = {};
		matchmaking->LobbyDataCopy(m_qwServiceLobbyID, KEY_NAME, buffer, sizeof(buffer));
		buffer[sizeof(buffer) - 1] = '\0';
		const zoxStr name = RemoteText(buffer);
		char previous[sizeof(m_szName)];
		std::memcpy(previous, m_szName, sizeof(previous));
		std::snprintf(m_szName, sizeof(m_szName), "%s", name.c_str());
		// The data comes again with every change of any key, several times
		// a second in a round: the log hears of the name when it changes.
		if (std::strcmp(previous, m_szName) != 0) {
			zoxGalaxyUtils::Inform("Updated name of joined lobby to '%s'\n", m_szName);
		}
	});
}

void zoxSocialLobbyGalaxy::RefreshConnectPresence() {
	char connect[64] = {};
	if (m_qwLobbyID != 0) {
		std::snprintf(connect, sizeof(connect), CONNECT_FORMAT, m_qwLobbyID);
	}
	zoxGalaxyUtils::GuardedVoid([&connect] {
		if (zoxOnline::IFriends* friends = zoxOnline::cApi->Friends()) {
			friends->SetRichPresence("connect", connect);
			zoxGalaxyUtils::Inform("Set rich presence connect string to '%s'\n", connect);
		}
	});
}

void zoxSocialLobbyGalaxy::AbandonLobby(uint64_t lobbyId) {
	// The request was given up (the lobby was left or cleaned up while it
	// was under way): a lobby the service made for it anyway is left, or it
	// would stay listed with nobody hosting it.
	if (lobbyId == 0 || lobbyId == m_qwLobbyID) {
		return;
	}
	zoxGalaxyUtils::GuardedVoid([lobbyId] {
		if (zoxOnline::IMatchmaking* matchmaking = Matchmaking()) {
			matchmaking->LeaveLobby(lobbyId);
			zoxGalaxyUtils::Inform("Left lobby %" PRIu64 "\n", lobbyId);
		}
	});
}

void zoxSocialLobbyGalaxy::leave() {
	if (m_qwLobbyID == 0) {
		return;
	}
	zoxGalaxyUtils::GuardedVoid([this] {
		if (zoxOnline::IMatchmaking* matchmaking = Matchmaking()) {
			matchmaking->LeaveLobby(m_qwServiceLobbyID);
			zoxGalaxyUtils::Inform("Left lobby %" PRIu64 "\n", m_qwServiceLobbyID);
		}
	});
	zoxGalaxyUtils::GuardedVoid([] {
		if (zoxOnline::IFriends* friends = zoxOnline::cApi->Friends()) {
			friends->ClearRichPresence();
			zoxGalaxyUtils::Inform("Cleared rich presence\n");
		}
	});
	cleanUp();
}

void zoxSocialLobbyGalaxy::cleanUp() {
	m_pszError = nullptr;
	setLobbyID(0);
	m_iState = STATE_UNINITED;
	m_szName[0] = '\0';
	RefreshConnectPresence();
}

void zoxSocialLobbyGalaxy::invite() {
	if (m_qwLobbyID == 0) {
		return;
	}
	char connect[64] = {};
	std::snprintf(connect, sizeof(connect), CONNECT_FORMAT, m_qwLobbyID);
	zoxGalaxyUtils::GuardedVoid([&connect] {
		if (zoxOnline::IFriends* friends = zoxOnline::cApi->Friends()) {
			friends->ShowInviteOverlay(connect);
		}
	});
}

// --- Privacy ---

void zoxSocialLobbyGalaxy::SetPrivacy(lobbyAccess_e access) {
	if (m_iState != STATE_JOINED || m_qwLobbyID == 0 || !Matchmaking() || !userIsOwner()) {
		return;
	}
	m_privacy = access;
	zoxGalaxyUtils::GuardedVoid([this] {
		if (zoxOnline::IMatchmaking* matchmaking = Matchmaking()) {
			matchmaking->SetLobbyType(m_qwServiceLobbyID, LobbyType(m_privacy));
		}
	});
}

zoxSocialLobby::lobbyAccess_e zoxSocialLobbyGalaxy::GetPrivacy() {
	if (m_iState != STATE_JOINED || m_qwLobbyID == 0 || !Matchmaking()) {
		return ACCESS_PRIVATE;
	}
	return m_privacy;
}

// --- Members ---

int32_t zoxSocialLobbyGalaxy::getNumMembers() {
	if (m_qwLobbyID == 0) {
		return 0;
	}
	const uint32_t count = zoxGalaxyUtils::Guarded(0u, [this] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		return matchmaking ? matchmaking->MemberCount(m_qwServiceLobbyID) : 0u;
	});
	// The menus and the session keep 16 members at most.
	return count > static_cast<uint32_t>(MAX_MEMBERS) ? MAX_MEMBERS : static_cast<int32_t>(count);
}

uint64_t zoxSocialLobbyGalaxy::getUserIDAt(int32_t index) {
	if (index < 0 || index >= getNumMembers()) {
		return 0;
	}
	return zoxGalaxyUtils::Guarded(uint64_t{0}, [this, index] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		return matchmaking ? matchmaking->MemberByIndex(m_qwServiceLobbyID, static_cast<uint32_t>(index)) : 0;
	});
}

zoxStr zoxSocialLobbyGalaxy::getUserNameAt(int32_t index) {
	const uint64_t id = getUserIDAt(index);
	return id != 0 ? zoxGalaxyUser::GetRemoteUserName(id) : zoxStr();
}

bool zoxSocialLobbyGalaxy::hasUserID(uint64_t userId) {
	if (userId == 0) {
		return false;
	}
	const int32_t count = getNumMembers();
	for (int32_t i = 0; i < count; ++i) {
		if (getUserIDAt(i) == userId) {
			return true;
		}
	}
	return false;
}

zoxStr zoxSocialLobbyGalaxy::GetPlayerName(uint64_t userId) {
	if (m_qwLobbyID == 0 || userId == 0 || !Matchmaking()) {
		return zoxStr("Player");
	}
	return zoxGalaxyUser::GetRemoteUserName(userId);
}

uint64_t zoxSocialLobbyGalaxy::getOwner() {
	if (m_qwLobbyID == 0) {
		return 0;
	}
	return zoxGalaxyUtils::Guarded(uint64_t{0}, [this] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		return matchmaking ? matchmaking->Owner(m_qwServiceLobbyID) : 0;
	});
}

bool zoxSocialLobbyGalaxy::userIsOwner() {
	// Without a lobby there is no owner, whatever the local id is.
	const uint64_t owner = getOwner();
	return owner != 0 && owner == zoxGalaxyUser::GetLocalUserID();
}

zoxStr zoxSocialLobbyGalaxy::getLocalUserName() {
	return zoxGalaxyUser::GetLocalUserName();
}

void zoxSocialLobbyGalaxy::SetMemberData(const char* key, const char* value) {
	if (m_qwLobbyID == 0) {
		return;
	}
	zoxGalaxyUtils::GuardedVoid([this, key, value] {
		if (zoxOnline::IMatchmaking* matchmaking = Matchmaking()) {
			zoxGalaxyUtils::Inform("Setting local user lobby data key '%s' to '%s'\n", key, value);
			matchmaking->SetMemberData(m_qwServiceLobbyID, key, value);
		}
	});
}

zoxStr zoxSocialLobbyGalaxy::MemberData(uint64_t member, const char* key) {
	if (m_qwLobbyID == 0 || member == 0) {
		return zoxStr();
	}
	return zoxGalaxyUtils::Guarded(zoxStr(), [this, member, key] {
		zoxOnline::IMatchmaking* matchmaking = Matchmaking();
		if (!matchmaking) {
			return zoxStr();
		}
		char buffer[DATA_CAPACITY] = {};
		matchmaking->MemberDataCopy(m_qwServiceLobbyID, member, key, buffer, sizeof(buffer));
		buffer[sizeof(buffer) - 1] = '\0';
		return RemoteText(buffer);
	});
}

void zoxSocialLobbyGalaxy::setReadyState(bool ready) {
	SetMemberData(KEY_READY, ready ? "1" : "0");
}

bool zoxSocialLobbyGalaxy::getReadyState() {
	return std::strtol(MemberData(zoxGalaxyUser::GetLocalUserID(), KEY_READY).c_str(), nullptr, 10) != 0;
}

bool zoxSocialLobbyGalaxy::getUserReadyAt(int32_t index) {
	return std::strtol(MemberData(getUserIDAt(index), KEY_READY).c_str(), nullptr, 10) != 0;
}

void zoxSocialLobbyGalaxy::setTeam(const char* team) {
	SetMemberData(KEY_TEAM, team ? team : "");
}

zoxStr zoxSocialLobbyGalaxy::getTeamAt(int32_t index) {
	const zoxStr team = MemberData(getUserIDAt(index), KEY_TEAM);
	return team.IsEmpty() ? zoxStr(TEAM_AUTO) : team;
}

void zoxSocialLobbyGalaxy::UpdateGameInfo(const char* key, const char* value) {
	if (m_qwLobbyID == 0 || !key) {
		return;
	}
	zoxGalaxyUtils::GuardedVoid([this, key, value] {
		if (zoxOnline::IMatchmaking* matchmaking = Matchmaking()) {
			matchmaking->SetLobbyData(m_qwServiceLobbyID, key, value ? value : "");
		}
	});
}

void zoxSocialLobbyGalaxy::UpdateGameInfo(const char* key, int32_t value) {
	char text[16];
	std::snprintf(text, sizeof(text), "%d", value);
	UpdateGameInfo(key, text);
}

// --- Invitations and join requests ---

void zoxSocialLobbyGalaxy::OnGameRequest(bool invitation, uint64_t from, const zoxStr& connect) {
	if (m_iState != STATE_UNINITED) {
		zoxGalaxyUtils::Log(invitation
				? "Unexpected GameInvitationReceivedListener callback (out of STATE_UNINITED)\n"
				: "Unexpected GameJoinRequestedListener callback (out of STATE_UNINITED)\n");
		return;
	}
	if (m_bPendingRequest) {
		zoxGalaxyUtils::Log(invitation ? "Warning: re-entrant callback detected in GameInvitationReceivedListener\n"
									   : "Warning: re-entrant callback detected in GameJoinRequestedListener\n");
		return;
	}
	m_bPendingRequest = true;
	m_qwRequestSender = from;
	const zoxStr text = RemoteText(connect.c_str());
	std::snprintf(m_szRequestConnect, sizeof(m_szRequestConnect), "%s", text.c_str());
	NotifyJoinListener();
	zoxGalaxyUtils::Inform(invitation ? "Received invitation request from %" PRIu64 " with string '%s'\n"
									  : "Received game join request from %" PRIu64 " with string '%s'\n",
		from, text.c_str());
}

void zoxSocialLobbyGalaxy::NotifyJoinListener() {
	zoxSocialLobbyJoinListener* listener = zoxSocialLobbyJoinListener::cListener;
	if (listener && listener->getListenMode()) {
		const uint64_t lobbyId = ConnectLobbyID(m_szRequestConnect);
		if (lobbyId != 0) {
			listener->HoldRequest(lobbyId);
		}
	}
	// Dropped whether handed over or not: a request nobody listened for must
	// not turn the next one away as re-entrant.
	m_bPendingRequest = false;
	m_qwRequestSender = 0;
	m_szRequestConnect[0] = '\0';
}

namespace {
constinit zoxSocialLobbyGalaxy socialLobbyLocal;
constinit zoxSocialLobbyJoinListener socialLobbyJoinListenerLocal;
}

zoxSocialLobby* zoxSocialLobby::cLobby = &socialLobbyLocal;
zoxSocialLobbyJoinListener* zoxSocialLobbyJoinListener::cListener = &socialLobbyJoinListenerLocal;
