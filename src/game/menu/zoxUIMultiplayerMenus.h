#pragma once
/*
  The screens that lead from the front end into an online lobby.

  - zoxUIMultiplayerInstance: browse the public lobbies
    ("$mp_lobby_public"), join a game by its address, host a new lobby
    ("$mp_lobby_new", under the cursor) or add local split-screen players
    (zoxUISplitscreenSelectInstance); back from one of those screens the
    cursor is on the entry that opened it. Hosting starts a managed server on port 5029, whose lobby the
    session creates, and opens the lobby screen only when the server runs:
    a server that could not start has told why, and a lobby that cannot be
    created (offline, or refused) ends the session with "Unable to host"
    and the service's reason.
    A lobby refused after the screen opened ends the session from the
    game's tick (WatchHosting).
  - zoxUIPublicLobbyTypeInstance: the game mode to look for, or any.
  - zoxUIPublicLobbyInstance: the lobby browser. It asks the lobby list for
    the chosen mode and opens at once, empty; each tick lets the service's
    answers arrive and, when the list's changed flag rose, brings its
    entries in line with the records (reused, added, or removed from the
    end). Nothing waits on the service while a frame is due: a list that
    has not arrived after 10 s is reported once, and entries still come if
    it arrives later. A line under the list says while it is awaited, when
    it came empty and when it never came. Choosing an entry joins that lobby through the
    session, behind a "connecting" notice the session replaces.
  - zoxUIJoinAddressInstance: the address of a game to join, typed
    ("host", "host:port"; ";" counts as ":" so no shift is needed); the
    select key reads it through ReadJoinAddress and connects as
    "connectip" does, a bad address is shown why and kept for mending.
    The screen opens on the address typed last, so one the game could not
    join is there to mend when the player comes back.
  - zoxUIMatchmakingProgressInstance: follows the current lobby while the
    service places the player, then hosts or joins its owner's game; the
    back keys leave the lobby, and the next tick closes the screen.

  Lobby names and the rest of an entry come from other machines: they are
  shown as text only.

  Threads: built by whoever pushes them (main thread in input dispatch,
  game thread in ticks, never at once); key handlers on the main thread,
  Tick on the game thread.
*/
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "social/zoxSocialLobbyMgr.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ag_zox_label;
struct AG_ZoxScrollBox;

// One listed lobby as the browser shows it.
struct lobbySelectInfo_t {
	// text points at name's characters; row is the entry's grid row.
	menuNavigator_t nav{};
	zoxStr name;
	uint8_t players = 0;
	uint8_t maxPlayers = 0;
	zoxStr levelName;
	// A "$" key or plain text.
	zoxStr gameModeName;
	uint64_t lobbyId = 0;
	// Null until the entry is built.
	ag_zox_label* pNameLabel = nullptr;
	ag_zox_label* pPlayersLabel = nullptr;
	ag_zox_label* pGameModeLabel = nullptr;
	ag_zox_label* pLevelLabel = nullptr;
};

extern const menuNavigator_t g_MultiNavigator[4];
extern const menuNavigator_t g_publicLobbyTypeNavigators[7];

class zoxUIMultiplayerInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIMultiplayerInstance)

public:
	static constexpr uint16_t LOBBY_PORT = 5029;
	static constexpr const char* LOBBY_SCREEN = "zoxUILobbyInstance";

	void CreateWindow() override;
	// Each game tick: a lobby hosted from here and refused ends the session
	// with a notice.
	static void WatchHosting();
	// The notice of a lobby that could not be made: the service's reason, or
	// that it gave none.
	static zoxStr HostFailureText(const zoxStr& reason);
};

// A typed address: "host" or "host:port" (port 1-65535, else defaultPort),
// the host of letters, digits, ".", "-" and at most 253 characters. False
// with why when it is none.
bool ReadJoinAddress(const char* text, uint16_t defaultPort, zoxStr& host, uint16_t& port, zoxStr& why);

class zoxUIJoinAddressInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIJoinAddressInstance)

public:
	static constexpr int32_t MAX_LENGTH = 63;

	void CreateWindow() override;
	bool OnKeyDown(int agarKey, int key) override;
	// Backspace and Delete delete a character here, whatever they are bound
	// to; the keys an address is typed with type.
	const char* OwnCommandOfKey(int key) const override;
	const zoxStr& Address() const { return m_address; }

private:
	void Show();
	void Connect();

	zoxStr m_address;
	ag_zox_label* m_pAddressLabel = nullptr;
	ag_zox_label* m_pMessageLabel = nullptr;
};

class zoxUIPublicLobbyTypeInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIPublicLobbyTypeInstance)

public:
	void CreateWindow() override;
};

class zoxUIPublicLobbyInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIPublicLobbyInstance)

public:
	static constexpr double LIST_TIMEOUT_SECONDS = 10.0;
	static constexpr float ENTRY_SCALE = 0.7f;

	~zoxUIPublicLobbyInstance() override;
	void CreateWindow() override;
	void Tick() override;

	uint32_t EntryCount() const { return static_cast<uint32_t>(m_lobbies.size()); }
	const lobbySelectInfo_t& Entry(uint32_t index) const { return *m_lobbies[index]; }

	// Entries are held by pointer: their handlers keep the address.
	std::vector<std::unique_ptr<lobbySelectInfo_t>> m_lobbies;
	AG_ZoxScrollBox* m_pScrollBox = nullptr;

	// Why the line under the list says what it says.
	enum listStatus_e : int32_t { LIST_NONE, LIST_SEARCHING, LIST_EMPTY, LIST_NO_ANSWER, LIST_SHOWN };
	const ag_zox_label* ListStatusLabel() const { return m_pListStatus; }

private:
	void AddEntry(lobbySelectInfo_t& info, uint32_t index);
	void ShowListStatus(listStatus_e status);

	ag_zox_label* m_pListStatus = nullptr;
	listStatus_e m_listStatus = LIST_NONE;

	double m_dRequestTime = 0.0;
	bool m_bAwaitingList = false;
};

class zoxUIMatchmakingProgressInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIMatchmakingProgressInstance)

public:
	void CreateWindow() override;
	bool AllowReturn() override { return false; }
	void Tick() override;
	bool OnKeyDown(int agarKey, int key) override;

	zoxStr m_pTitle;
	zoxStr m_pStatus;
	ag_zox_label* m_pStatusLabel = nullptr;
	bool m_bDone = false;
};

// Copies a lobby list record into an entry.
void SetLobbyInfo(lobbySelectInfo_t* info, zoxSocialLobbyMgr::lobby_t& lobby);
// Builds an entry in the box at that grid row; answers its hot box.
ag_box* MakeNewEntry(lobbySelectInfo_t& info, zoxUIMenuInstance* screen, AG_ZoxScrollBox* box, int row,
	const zoxLabelFont_t& font);
// The "$mp_lobby_new" entry: hosts a lobby.
void OnNewLobby(zoxUIMenuInstance* menu);
