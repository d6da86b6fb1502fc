#pragma once
/*
  What the network session asks of the layers above it, which it cannot
  include: zoxNetworkGame, the one interface through which the game takes
  part in a session (reached through zoxNetworkGame::cGame, never null:
  until the game installs its own, the interface's defaults, which take
  nobody in). The session owns transport, nodes and the reliable channel;
  the game owns what travels on them: it is handed every delivered slot and
  every datagram of a type the session does not know, is told when a node
  joins (its players and the snapshot it is sent) or a player is dropped,
  and answers for the game instance and the menus. The second interface
  here is the online lobby the session joins or hosts through
  (zoxNetworkLobbyLink, cLink, never null: by default the online service's
  lobby and join listener, zoxSocialLobby; without a lobby a join fails at
  once).

  Threads: game thread, and the console's handlers while it is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxPacket;

class zoxNetworkGame {
public:
	// Notice kinds: one with an OK entry, and one without any entry that
	// stays until the session closes the menus (its callback ends the session).
	// The third tells a player the session ended under them (dropped, timed
	// out, the host gone): it stays up over the title screen the game goes
	// back to until the player dismisses it, and its OK leads back to the
	// multiplayer screen.
	static constexpr int32_t NOTICE_INFO = 0;
	static constexpr int32_t NOTICE_NONE = 2;
	static constexpr int32_t NOTICE_ENDED = 3;

	virtual ~zoxNetworkGame() = default;

	// The game can take a new machine's players now (title screen or play
	// loop, no state change pending).
	virtual bool CanAddPlayers() { return false; }
	virtual bool CheckFreePlayers(int32_t count) { return false; }
	// A player slot for a remote user; -1 when none is free.
	virtual int32_t AddNewPlayer(uint64_t userId) { return -1; }
	// A remote player the session drops (its machine left, or was kicked).
	virtual void DropPlayer(int32_t player, const char* reason) {}
	// Local player slots (0-7) in play on this machine.
	virtual int32_t ActiveLocalPlayers() { return 0; }
	// The game is on the title screen, or (force) was sent back to it.
	virtual bool ReadyToConnect(bool force) { return false; }
	// A network game ended: back to the title screen with the local players.
	virtual void SessionEnded() {}
	virtual void ClearMenus() {}
	// A notice over the menus; a cancel notice ends the session when closed.
	virtual void Notify(const char* title, const char* text, int32_t kind) {}
	// The game's protocol: a datagram of a type the session does not know
	// (true when it was valid), and the state a new machine is sent when it
	// is accepted (nothing while a game-state change is pending).
	virtual bool DoPacket(int32_t node, zoxPacket& packet, uint8_t type) { return false; }
	virtual void GameSnapshot(int32_t node, const zoxArray<int32_t>& players) {}
	// Runs the game messages of one delivered slot from its read position;
	// stops early when a game-state change becomes pending or the node
	// left the game.
	virtual void DoCommand(int32_t node, zoxPacket& slot) {}
	// Sends a server's changed setting to its clients.
	virtual void SendCvar(const char* name, const char* value) {}
	// A game-state change waits for the next game tick: delivered slots are
	// not run until it is applied.
	virtual bool StateChangePending() { return false; }
	// A fault the network game cannot go on from (the game's own error: past
	// the title screen it ends the game thread). By default a warning; the
	// session shuts down when this returns.
	virtual void GameError(const char* text);
	// The digest of the mounted game archives and their mod list, one a line.
	virtual void ArchiveDigest(zoxStr& digest, zoxStr& mods);
	// What a server list shows of this server: its name, level and game mode.
	virtual void ServerInfo(zoxStr& name, zoxStr& map, uint8_t& mode) {
		name = "";
		map = "";
		mode = 0;
	}

	static zoxNetworkGame* cGame;
};

class zoxNetworkLobbyLink {
public:
	// Lobby states as the lobby reports them.
	static constexpr int32_t STATE_NONE = 0;
	static constexpr int32_t STATE_JOINED = 3;

	virtual ~zoxNetworkLobbyLink() = default;

	// Each asks the online lobby (zoxSocialLobby::cLobby) and its join
	// listener; without a lobby a join ends in HadError at once.
	virtual int32_t State();
	virtual uint64_t Owner();
	virtual void Join(uint64_t lobbyId);
	// A lobby for the game this machine hosts.
	virtual void CreateNewLobby();
	virtual void ProcessMessages();
	virtual bool HadError();
	virtual zoxStr Error();
	virtual void Leave();
	virtual void CleanUp();
	virtual void StartReceive();
	virtual void EndReceive();
	virtual void UpdateGameInfo(const char* key, const char* value);
	virtual void UpdateGameInfo(const char* key, int32_t value);
	virtual void Kick(uint64_t userId);
	// A valid join request from the online service, and its lobby.
	virtual bool CheckJoinRequest(uint64_t* lobbyId);
	virtual void ClearJoinRequest();
	// Join requests are taken from now on.
	virtual void Listen();

	static zoxNetworkLobbyLink* cLink;
};
