/*
 * Asks the online service for public lobbies and keeps a record of each for the menus. refresh
 * sends the request through ImplRefresh; the answer reaches OnLobbyList, which adds placeholder
 * records and asks for each lobby's data; every data answer reaches OnLobbyData, which copies the
 * values out and has ReadLobbyData fill the record. The two listener classes only pass the
 * service's callbacks on to these methods. Init has to register them before refresh is of use,
 * since a request whose answer has no listener would stay in the requesting state.
 */
#include "social/zoxSocialLobbyMgrGalaxy.h"

#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialLobbyGalaxy.h"
#include "social/zoxSocialManager.h"

#include <cinttypes>
#include <cstring>
#include <climits>
#include <cstdio>

// Indexed by dataKey_e, so both must change together. A string left out would leave a null key at
// the end, which OnLobbyData would pass to the service.
const char* const zoxSocialLobbyMgr::kDataKeys[KEY_COUNT] = {
	"name", "zPlayers", "zMaxPlayers", "zMap", "zGamemode", "zVersion", "zZPF", "zModList"};

int32_t zoxSocialLobbyMgr::ReadDecimal(const char* text) {
	if (!text) {
		return 0;
	}
	const bool negative = *text == '-';
	if (*text == '-' || *text == '+') {
		++text;
	}
	// Rejects an empty text, a lone sign and a second sign such as "+-5".
	if (*text < '0' || *text > '9') {
		return 0;
	}
	int64_t value = 0;
	for (; *text; ++text) {
		if (*text < '0' || *text > '9') {
			return 0;
		}
		value = value * 10 + (*text - '0');
		// Tested after each digit, so a long run of digits cannot overflow the 64-bit value. The
		// limit is one above INT32_MAX to let the digits of -2147483648 through.
		if (value > static_cast<int64_t>(INT32_MAX) + 1) {
			return 0;
		}
	}
	value = negative ? -value : value;
	// "2147483648" passes the loop and becomes 0 here, while "-2147483648" is kept.
	return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

// Leaves out lobbyId, levelIndex and gameModeName, which are not read from the lobby data.
bool zoxSocialLobbyMgr::SameData(const lobby_t& a, const lobby_t& b) {
	return a.name == b.name && a.players == b.players && a.maxPlayers == b.maxPlayers && a.levelName == b.levelName &&
		a.gameMode == b.gameMode && a.version == b.version && a.pakHash == b.pakHash && a.modList == b.modList;
}

// Overwrites all fields but lobbyId and levelIndex, so a number the lobby no longer gives falls
// back to 0 instead of keeping its old value.
void zoxSocialLobbyMgr::ReadLobbyData(lobby_t& record, const char* const values[KEY_COUNT]) {
	record.name = zoxSocialLobbyGalaxy::RemoteText(values[KEY_NAME]);
	record.players = ReadDecimal(values[KEY_PLAYERS]);
	record.maxPlayers = ReadDecimal(values[KEY_MAX_PLAYERS]);
	record.levelName = zoxSocialLobbyGalaxy::RemoteText(values[KEY_MAP]);
	record.gameMode = ReadDecimal(values[KEY_GAMEMODE]);
	record.gameModeName = zoxStr();
	record.version = zoxSocialLobbyGalaxy::RemoteText(values[KEY_VERSION]);
	record.pakHash = zoxSocialLobbyGalaxy::RemoteText(values[KEY_PAK_HASH]);
	record.modList = zoxSocialLobbyGalaxy::RemoteText(values[KEY_MOD_LIST]);
}

class zoxGalaxyLobbyListListener final : public zoxOnline::ILobbyListListener {
public:
	explicit zoxGalaxyLobbyListListener(zoxSocialLobbyMgrGalaxy& list) : m_list(list) {}
	void OnLobbyList(uint32_t count, bool ioFailure) override { m_list.OnLobbyList(count, ioFailure); }

private:
	zoxSocialLobbyMgrGalaxy& m_list;
};

class zoxGalaxyLobbyDataListener final : public zoxOnline::ILobbyDataListener {
public:
	explicit zoxGalaxyLobbyDataListener(zoxSocialLobbyMgrGalaxy& list) : m_list(list) {}
	void OnLobbyDataUpdated(zoxOnline::onlineId_t lobby, zoxOnline::onlineId_t member) override {
		m_list.OnLobbyData(lobby, member);
	}

private:
	zoxSocialLobbyMgrGalaxy& m_list;
};

namespace {

zoxOnline::IMatchmaking* ListMatchmaking() {
	return zoxOnline::cApi->Matchmaking();
}

// Takes the owner's pointer by reference to null it, so a second call does nothing. An error while
// unregistering ends inside the guard, and the listener is still deleted.
template <class L>
void DropListListener(L*& owned) {
	if (!owned) {
		return;
	}
	L* listener = owned;
	zoxGalaxyUtils::GuardedVoid([listener] { zoxOnline::cApi->Registrar().Unregister(L::TYPE, listener); });
	owned = nullptr;
	delete listener;
}

}

zoxSocialLobbyMgrGalaxy::~zoxSocialLobbyMgrGalaxy() {
	// At process exit the service may be gone: free without asking it.
	delete m_pData;
	delete m_pList;
}

void zoxSocialLobbyMgrGalaxy::Init() {
	// Keeps each listener from being registered twice; after Shutdown both pointers are null and
	// Init can run again.
	if (m_pData || m_pList) {
		return;
	}
	m_pData = new zoxGalaxyLobbyDataListener(*this);
	m_pList = new zoxGalaxyLobbyListListener(*this);
	// The pointers are kept when registering fails, so Shutdown can still take off a listener that
	// was registered before the error.
	const bool registered = zoxGalaxyUtils::Guarded(false, [this] {
		zoxOnline::cApi->Registrar().Register(zoxOnline::LOBBY_DATA, m_pData);
		zoxOnline::cApi->Registrar().Register(zoxOnline::LOBBY_LIST, m_pList);
		return true;
	});
	if (!registered) {
		m_iState = STATE_FAILED;
	}
}

void zoxSocialLobbyMgrGalaxy::Shutdown() {
	DropListListener(m_pList);
	DropListListener(m_pData);
	m_lobbies.Empty();
	m_iState = STATE_IDLE;
	m_bChanged = false;
}

void zoxSocialLobbyMgrGalaxy::refresh(bool flag, int32_t gameMode) {
	if (m_iState == STATE_REQUESTING) {
		return;
	}
	const bool signedIn = zoxGalaxyUtils::Guarded(false, [] {
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		return user && user->SignedIn();
	});
	if (!signedIn) {
		m_iState = STATE_NOT_SIGNED_IN;
		return;
	}
	// With flag set only the sign-in test counts: it may have set state 5, but for a signed-in
	// user the earlier state stays, even 4 or 5.
	if (flag) {
		return;
	}
	if (!ListMatchmaking()) {
		m_iState = STATE_FAILED;
		return;
	}
	// ImplRefresh may fail after it has set the requesting state; without this change refresh
	// would ignore every later call.
	if (!ImplRefresh(gameMode)) {
		m_iState = STATE_FAILED;
	}
}

bool zoxSocialLobbyMgrGalaxy::ImplRefresh(int32_t gameMode) {
	return zoxGalaxyUtils::Guarded(false, [this, gameMode] {
		zoxOnline::IMatchmaking* matchmaking = ListMatchmaking();
		zoxGalaxyUtils::Inform("Requesting lobby list\n");
		// Set before the request goes out, so it cannot overwrite the idle state that OnLobbyList
		// sets.
		m_iState = STATE_REQUESTING;
		m_lobbies.Empty();
		if (gameMode != 0) {
			matchmaking->AddNumericalFilter(kDataKeys[KEY_GAMEMODE], gameMode, 0);
		}
		matchmaking->RequestLobbyList(false);
		return true;
	});
}

void zoxSocialLobbyMgrGalaxy::update() {
	zoxSocial::cManager->Update();
}

void zoxSocialLobbyMgrGalaxy::OnLobbyList(uint32_t count, bool ioFailure) {
	m_lobbies.Empty();
	// Leaves the requesting state before the data requests, so an error among them does not block
	// the next refresh.
	m_iState = STATE_IDLE;
	if (ioFailure) {
		return;
	}
	zoxGalaxyUtils::Inform("Requesting data for %u retrieved lobbies\n", count);
	zoxGalaxyUtils::GuardedVoid([this, count] {
		zoxOnline::IMatchmaking* matchmaking = ListMatchmaking();
		if (!matchmaking) {
			return;
		}
		for (uint32_t i = 0; i < count; ++i) {
			lobby_t record;
			record.lobbyId = matchmaking->LobbyByIndex(i);
			// Large enough: "Lobby ", at most 20 digits and the terminator make 27 bytes.
			char name[64];
			std::snprintf(name, sizeof(name), "Lobby %" PRIu64, record.lobbyId);
			record.name = name;
			// Added before its data is asked for, so OnLobbyData finds a record to fill. An error
			// later in the loop keeps the records added so far.
			m_lobbies.Add(record);
			matchmaking->RequestLobbyData(record.lobbyId);
			zoxGalaxyUtils::Inform("LobbyListListener: Requesting data for %s\n", name);
		}
	});
}

void zoxSocialLobbyMgrGalaxy::OnLobbyData(uint64_t lobbyId, uint64_t) {
	// The cast gives null when there is no current lobby or it is of another class; the listed
	// records are filled either way.
	if (auto* lobby = dynamic_cast<zoxSocialLobbyGalaxy*>(zoxSocialLobby::cLobby)) {
		lobby->LobbyDataUpdated(lobbyId);
	}
	if (lobbyId == 0) {
		return;
	}
	for (lobby_t& record : m_lobbies) {
		if (record.lobbyId != lobbyId) {
			continue;
		}
		const lobby_t before = record;
		zoxGalaxyUtils::GuardedVoid([&record, lobbyId] {
			zoxOnline::IMatchmaking* matchmaking = ListMatchmaking();
			if (!matchmaking) {
				return;
			}
			// Zeroed, so a key for which nothing is copied reads as an empty text or the number 0.
			char buffers[KEY_COUNT][zoxOnline::LOBBY_DATA_CAPACITY] = {};
			const char* values[KEY_COUNT] = {};
			for (int32_t key = 0; key < KEY_COUNT; ++key) {
				matchmaking->LobbyDataCopy(lobbyId, kDataKeys[key], buffers[key], zoxOnline::LOBBY_DATA_CAPACITY);
				buffers[key][zoxOnline::LOBBY_DATA_CAPACITY - 1] = '\0';
				values[key] = buffers[key];
			}
			// Called once all values are copied: an error while copying leaves the record as it
			// was.
			ReadLobbyData(record, values);
		});
		// A host's data comes again with every change of any key, several
		// times a second in a round: the log hears of a lobby when it
		// changes, and of its name when that is what changed.
		if (!SameData(before, record)) {
			zoxGalaxyUtils::Inform("Received data update for lobby %" PRIu64 "\n", lobbyId);
			if (std::strcmp(before.name.c_str(), record.name.c_str()) != 0) {
				zoxGalaxyUtils::Inform("Name for lobby %" PRIu64 " is now '%s'\n", lobbyId, record.name.c_str());
			}
		}
		// Raised even when SameData finds no difference; that test only limits the log.
		m_bChanged = true;
	}
}

zoxStr zoxSocialLobbyMgrGalaxy::getPlayerCount(uint32_t index) {
	if (index >= m_lobbies.Length()) {
		return zoxStr();
	}
	const uint64_t lobbyId = m_lobbies[index].lobbyId;
	return zoxGalaxyUtils::Guarded(zoxStr(), [lobbyId] {
		zoxOnline::IMatchmaking* matchmaking = ListMatchmaking();
		if (!matchmaking) {
			return zoxStr();
		}
		// Two ten-digit numbers, " / " and the terminator need 24 bytes.
		char text[32];
		std::snprintf(text, sizeof(text), "%u / %u", matchmaking->MemberCount(lobbyId), matchmaking->MaxMembers(lobbyId));
		return zoxStr(text);
	});
}

namespace {
zoxSocialLobbyMgrGalaxy socialLobbyMgrLocal;
}

zoxSocialLobbyMgr* zoxSocialLobbyMgr::cManager = &socialLobbyMgrLocal;
