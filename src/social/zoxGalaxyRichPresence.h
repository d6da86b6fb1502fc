#pragma once
/*
  zoxGalaxyRichPresence: the online service's rich presence from the game's
  neutral presence dictionary. The game raises the social manager's event
  "SetPresence" with what the player is doing (keys "token", "details",
  "state", "partySize", "maxPartySize", "mapName", "mapFile",
  "characterName"); this maps each to the service's keys through the block
  "Presence_Galaxy" of "presence.txt", whose entries pair a service key with
  a game key, and sets each value the dictionary holds. The lobby sets its
  own "connect" key directly.

  The file is read on the first event only, whether or not it is there.
  ReadEntries reads the parsed file (the game, the data lint and the fuzzer
  share it).

  Threads: game thread.
*/
#include "core/zoxDefManager.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

class zoxDict;

class zoxGalaxyRichPresence : public zoxDefManager {
public:
	static constexpr const char* FILE_NAME = "presence.txt";
	static constexpr const char* BLOCK = "Presence_Galaxy";
	// The keys the game's dictionary holds.
	static constexpr const char* GAME_KEYS[] = {
		"token", "details", "state", "partySize", "maxPartySize", "mapName", "mapFile", "characterName"};
	// The lobby's own key: a mapping onto it would overwrite the join text.
	static constexpr const char* LOBBY_KEY = "connect";

	struct entry_s {
		zoxStr serviceKey;
		zoxStr gameKey;
	};
	// The block's entries. Problems, one text each: no block, a game key the
	// game does not fill, the lobby's key.
	static void ReadEntries(zoxDefManager& defs, zoxArray<entry_s>& out, zoxArray<zoxStr>* problems);

	// Registers SetPresence for the event; unregisters when destroyed.
	zoxGalaxyRichPresence();
	~zoxGalaxyRichPresence() override;
	zoxGalaxyRichPresence(const zoxGalaxyRichPresence&) = delete;
	zoxGalaxyRichPresence& operator=(const zoxGalaxyRichPresence&) = delete;

	void SetPresence(zoxDict& presence);
	bool Loaded() const { return m_bLoaded; }

	// The instance (g_cGalaxyRichPresence), made on the first call: the
	// manager's start makes it.
	static zoxGalaxyRichPresence& Instance();

private:
	bool m_bLoaded = false;
};
