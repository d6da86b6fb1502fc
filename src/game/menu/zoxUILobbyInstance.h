#pragma once
/*
  The screens of a network game before the match.

  - zoxUILobbyInstance: sixteen player rows (name, biker, team, ping), the
    level with its picture, the game mode, point limit (named as the mode
    scores) and time limit, and on the hosting machine the level choice,
    the game settings and the start. It opens on the level choice; back
    from the level select or the settings, on the entry that opened them.
    Each tick brings the rows in line with the game's players: the players
    in the session fill the rows from the top in player order; in a joined
    lobby the first free row invites a friend. Up and Down go from one
    player's row (or the invitation) to the next and on to the host's
    entries, over the free rows. Selecting a row in use opens the player's
    context menu; the back keys ask before leaving, and the next tick ends
    the session and closes the screen.
  - zoxUIPlayerContextInstance: team and biker for a player of this
    machine, kick for another (offered, and acted on, only on the server).
  - zoxUITeamInstance: the four teams; the choice goes through the game
    messages, so the server decides.
  - zoxUILobbyOptionsMenuInstance: the multiplayer settings and, in a joined
    lobby, its privacy. A new game mode brings its own default point limit.

  The settings shown are the server's replicated ones: a client's lobby
  follows the host's level and limits.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxArray.h"
#include "framework/zoxFilePath.h"
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuControls.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <cstdint>

struct ag_zox_label;
struct ag_zox_image;
class zoxPlayer;

// One row of the lobby's player list.
struct playerInfo_t {
	ag_zox_label* pNameLabel = nullptr;
	ag_zox_label* pSkinLabel = nullptr;
	ag_zox_label* pTeamLabel = nullptr;
	ag_zox_label* pPingLabel = nullptr;
	zoxPlayer* pPlayer = nullptr;
	zoxStr name;
	zoxStr skin;
	zoxStr team;
	zoxStr ping;
	// -2 at rest, -1 for no team.
	int32_t teamShown = -2;
	uint16_t pingShown = 0xFFFF;
	bool bInUse = false;
};

class zoxUILobbyInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUILobbyInstance)

public:
	static constexpr int32_t ROWS = 16;
	// The grid rows of the host's entries: level, options, start.
	static constexpr int32_t FIRST_ENTRY_ROW = 16;

	void CreateWindow() override;
	void Tick() override;
	void OnExit() override {}
	bool OnKeyDown(int agarKey, int key) override;

	// Rebuilt with ROWS rows at every opening.
	zoxArray<playerInfo_t> m_playerInfos;
	// Level select, game settings, start: only on the hosting machine.
	static const menuNavigator_t g_StartNavigator[3]; // NOLINT(readability-identifier-naming)

	zoxStr m_levelPath;
	ag_zox_label* m_pLevelNameLabel = nullptr;
	ag_zox_label* m_pGameModeLabel = nullptr;
	ag_zox_label* m_pPointLimitLabel = nullptr;
	ag_zox_label* m_pTimeLimitLabel = nullptr;
	zoxStr m_pointLimitText;
	int32_t m_pointLimit = 0;
	// The game mode the point limit is named for.
	int32_t m_limitMode = 0;
	zoxStr m_timeLimitText;
	// Seconds.
	int32_t m_timeLimit = 0;
	bool m_bPresenceSet = false;
	ag_zox_image* m_pLevelImage = nullptr;

	// Row i acts as if selected: the context menu of its player, or an
	// invitation in a joined lobby.
	void ActivateRow(int32_t row);

private:
	// Whether the cursor may rest on a grid row: a player's row, the
	// invitation, or one of the host's entries.
	bool Selectable(int32_t row);
	void UpdateRow(int32_t row, playerInfo_t& info);
	void ShowLimits(bool force);
};

class zoxUIPlayerContextInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIPlayerContextInstance)

public:
	void CreateWindow() override;
	void OnExit() override;
};

class zoxUITeamInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUITeamInstance)

public:
	void CreateWindow() override;
};

class zoxUILobbyOptionsMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUILobbyOptionsMenuInstance)

public:
	static constexpr const char* DESCRIPTOR = "descriptor";
	static constexpr int32_t ROWS = 8;

	zoxUILobbyOptionsMenuInstance();
	void CreateWindow() override;
	void Tick() override;
	void OnExit() override {}
	void FocusChanged(ag_box* box, uiMenuControl_t* row) override;

	// The default point limit of a game mode 1-6; -1 for another.
	static int32_t DefaultPointLimit(int32_t mode);

	const char* m_pTitle = nullptr;
	int32_t m_gameMode = 1;
};

// The level's display name, from its mission text.
zoxStr GetMPLevelName(const zoxFilePath& path); // NOLINT(readability-identifier-naming)
// The lobby's start entry: every machine into the chosen level.
void OnStart(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)

extern const menuNavigator_t g_teamNavigators[4]; // NOLINT(readability-identifier-naming)
extern const menuNavigator_t g_playerContextNavigators[3]; // NOLINT(readability-identifier-naming)
extern const menuNavigator_t g_optionLobbyNavigator[1]; // NOLINT(readability-identifier-naming)
extern const uiMenuControl_t g_optionLobbyControls[zoxUILobbyOptionsMenuInstance::ROWS]; // NOLINT(readability-identifier-naming)
