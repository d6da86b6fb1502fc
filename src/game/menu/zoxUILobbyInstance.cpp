/*
 * Builds the multiplayer lobby and the menus reached from it: the context menu of one player, the
 * team choice, and the lobby options. The menus hold little themselves: match settings live in
 * console variables, and the player being acted on and a confirmed wish to leave live in the menu
 * manager's lobby state. The lobby compares variables and players with what it last showed on
 * every tick and rewrites labels that differ. Choosing start copies mode and level from the
 * variables into the game, then requests a level change.
 */
#include "game/menu/zoxUILobbyInstance.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxTranslation.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUILevelSelectInstance.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/player/zoxPlayer.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "social/zoxSocialLobby.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

#include <cstring>

// Menus are opened by class name as text, both in PushMenu calls and in the navigator tables, so
// renaming one of these classes means changing those strings as well.
ZOX_IMPLEMENT_CLASS(zoxUITeamInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIPlayerContextInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUILobbyInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUILobbyOptionsMenuInstance, zoxUIMenuInstance)

// Named apart from the other menu sources' helpers: they share unity units.
namespace lobbyScreen {

const zoxColor kYellow(255, 255, 0, 255);
const zoxColor kGreen(0, 255, 0, 255);
const zoxColor kWhite(255, 255, 255, 255);
const zoxColor kGrey(192, 192, 192, 255);
const zoxColor kDescriptionGrey(176, 176, 176, 255);
constexpr float ROW_SCALE = 0.8f;
constexpr float PROMPT_SCALE = 0.8f;
constexpr float DESCRIPTION_SCALE = 0.7f;
constexpr float PICTURE_SCALE = 0.15f;
constexpr unsigned HOT_ROW = 0x13;
constexpr unsigned FILL_ACROSS = 0x2;
constexpr unsigned FILL_HOMOGENOUS = 0x3;
constexpr int32_t KICK_ROW = 4;
const char* const BLANK_DESCRIPTION = "                                                      ";

// Without a translation table the key itself is shown, and a null key gives an empty text, so
// callers can format the result without checking it.
zoxStr Text(const char* key) {
	return zoxStr(zoxGame::cTranslation != nullptr && key != nullptr ? zoxGame::cTranslation->TranslateString(key)
																	   : (key != nullptr ? key : ""));
}

// Key 0 never matches, so a key press that maps to no engine key cannot trigger a command.
bool Bound(int key, const char* command) {
	return key != 0 && zox::cActions->IsKeyBoundToAction(key, command);
}

int32_t Setting(const char* name, int32_t fallback) {
	const zoxCvar* variable = zox::cCvars->Get(name);
	return variable != nullptr ? variable->GetInt() : fallback;
}

zoxStr SettingText(const char* name) {
	const zoxCvar* variable = zox::cCvars->Get(name);
	return variable != nullptr ? variable->GetString() : zoxStr();
}

void SetLabel(ag_zox_label* label, const char* text, const zoxColor& colour) {
	if (label != nullptr) {
		AG_ZoxLabelSetText(label, text);
		label->color = colour;
	}
}

// These modes give the team column of the player rows a meaning; in the others, such as 1 and 3,
// UpdateRow keeps that column empty.
bool TeamGame(int32_t mode) {
	return mode == 2 || mode == 4 || mode == 5 || mode == 6;
}

const char* GameModeName(int32_t mode) {
	// The variable can hold a number outside the table, so it is held to 0..6 before indexing: -1
	// reads entry 0 and 9 reads entry 6.
	const int32_t clamped = mode < 0 ? 0 : (mode > 6 ? 6 : mode);
	return zoxMorvaneHudScoreboard::g_szGamemodes[clamped];
}

// Null both when there is no lobby object and while it is in another state than joined, so callers
// treat the two alike and offer no invitation or privacy setting.
zoxSocialLobby* JoinedLobby() {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	return lobby != nullptr && lobby->getState() == zoxSocialLobby::STATE_JOINED ? lobby : nullptr;
}

bool LocalPlayer(zoxPlayer* player) {
	// A local client index of 0 or more marks a player of this machine; a negative one marks a
	// remote player.
	return player != nullptr && zoxGame::cLocal != nullptr && zoxGame::cLocal->GetLocalClientIDFromPlayer(player) >= 0;
}

// Turns a stored player number back into a player. Menus keep the number and look it up again when
// they need it, and must accept null for a number out of range or when no game exists.
zoxPlayer* GamePlayer(int32_t id) {
	return zoxGame::cLocal != nullptr && id >= 0 && id < zoxUILobbyInstance::ROWS ? zoxGame::cLocal->GetPlayer(id)
																					 : nullptr;
}

void Prompts(zoxUIMenuInstance* menu, void* parent, const char* backKey) {
	menu->AddBackSelectPrompts(parent, backKey, PROMPT_SCALE);
}

ag_zox_label* Title(void* parent, const char* key) {
	return zoxUIMenuInstance::AddTitle(parent, Text(key).c_str());
}

zoxStr PicturePath(const zoxStr& levelPath) {
	zoxFilePath picture(levelPath);
	picture.SetExtension("png");
	return picture.GetZPFPath();
}

void RowKeyDown(AG_Event* event) {
	// Arguments 1 and 2 are the menu and row bound in CreateWindow, and argument 3 is the key the
	// toolkit adds. The rows accept keys without having focus, so several can receive the same
	// press; the highlight test lets only the chosen row act on it.
	const auto* box = static_cast<ag_box*>(AG_SELF());
	if (AG_ZoxHotBoxHighlighted(box) && Bound(zoxUI::ZoxKeyForAgarKey(AG_INT(3)), "*menu_select")) {
		static_cast<zoxUILobbyInstance*>(AG_PTR(1))->ActivateRow(AG_INT(2));
	}
}

void RowMouseDown(AG_Event* event) {
	const auto* box = static_cast<ag_box*>(AG_SELF());
	// Button 1 is the left one. As with keys, the row must also be highlighted.
	if (AG_INT(3) == 1 && AG_ZoxHotBoxHighlighted(box)) {
		static_cast<zoxUILobbyInstance*>(AG_PTR(1))->ActivateRow(AG_INT(2));
	}
}

void OnTeamEntry(zoxUIMenuInstance*) {
	zoxUILobbyState& lobby = zoxGame::cMenuManager->State().lobby;
	// The team menu reads teamPlayer and not contextPlayer, so the number has to be copied before
	// that menu is pushed.
	lobby.teamPlayer = lobby.contextPlayer;
	zoxGame::cMenuManager->PushMenu("zoxUITeamInstance");
}

// Only the server removes a player: a client's kick would be refused there,
// so it is not sent at all.
void OnKick(zoxUIMenuInstance*) {
	zoxNetwork* net = zoxNetwork::cNet;
	if (net != nullptr && net->IsServer()) {
		net->Kick(zoxGame::cMenuManager->State().lobby.contextPlayer);
	}
	zoxGame::cMenuManager->PopMenu();
}

void OnTeamChoice(zoxUIMenuInstance* menu) {
	if (menu == nullptr || menu->m_pActiveNavigator == nullptr) {
		return;
	}
	// The chosen entry's row is sent as the team number, which is why the rows in g_teamNavigators
	// must stay equal to the team indices. The menu closes even when there is nothing to send the
	// message through.
	if (zoxNetworkMessages::cMessages != nullptr) {
		zoxNetworkMessages::cMessages->SetTeamNumber(zoxGame::cMenuManager->State().lobby.teamPlayer,
			menu->m_pActiveNavigator->row);
	}
	zoxGame::cMenuManager->PopMenu();
}

void OnLobbyPrivacy(zoxCvar& variable);

// Values and labels are paired by position, and the position is not the mode number: mode 5 is the
// second choice and mode 2 the last. A new choice needs an entry in both arrays and a higher count
// in the option list below.
const char* const kModeValues[] = {"1", "5", "3", "4", "6", "2"};
const char* const kModeLabels[] = {"$LT_MENU_NEW_CreateGame9", "$LT_MENU_NEW_CreateGame10", "$LT_MENU_NEW_CreateGame13",
	"$LT_MENU_NEW_CreateGame14", "$LT_MENU_NEW_CreateGame11", "$LT_MENU_NEW_CreateGame12"};
const char* const kTimeValues[] = {"0", "60", "300", "600", "900", "1200", "1800", "2700", "3600"};
const char* const kTimeLabels[] = {"$LT_NoLimit", "$time_1minute", "$time_5minutes", "$time_10minutes",
	"$time_15minutes", "$time_20minutes", "$time_30minutes", "$time_45minutes", "$time_1hour"};
const char* const kPointValues[] = {"0", "1", "2", "3", "4", "5", "10", "15", "20", "25", "30", "50", "75", "100", "200"};
const char* const kPointLabels[] = {"$LT_NoLimit", "1", "2", "3", "4", "5", "10", "15", "20", "25", "30", "50", "75",
	"100", "200"};
const char* const kPrivacyValues[] = {"0", "1", "2"};
const char* const kPrivacyLabels[] = {"$mp_lobby_invite", "$mp_lobby_followers", "$mp_lobby_public"};

const uiMenuOptionList_t kModes{kModeValues, kModeLabels, 6};
const uiMenuOptionList_t kTimes{kTimeValues, kTimeLabels, 9};
const uiMenuOptionList_t kPoints{kPointValues, kPointLabels, 15};
const uiMenuOptionList_t kPrivacy{kPrivacyValues, kPrivacyLabels, 3};

constexpr uiMenuControl_t Row(int32_t type, const char* name, const char* label, const char* cvar, int32_t row,
	const uiMenuOptionList_t* options) {
	return uiMenuControl_t{type, name, label, cvar, 0, row, options, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
}

// The cycle box of a row to the first choice whose value is the variable's text.
void MoveCycleBox(zoxUIControlMap* controls, const char* widget, const uiMenuOptionList_t& options, const char* cvar) {
	// Needed after code has changed a variable behind the box's back. The comparison is on text,
	// so a point limit of 30 finds "30" at position 10 of kPoints. A value that is not among the
	// choices leaves the box where it stands.
	auto* box = controls != nullptr ? static_cast<ag_zox_cycleBox*>(controls->ObjectForName(widget, nullptr)) : nullptr;
	const zoxStr value = SettingText(cvar);
	if (box == nullptr) {
		return;
	}
	for (uint64_t i = 0; i < options.count; ++i) {
		if (value == options.values[i]) {
			AG_ZoxCycleBoxSetPos(box, static_cast<uint32_t>(i));
			return;
		}
	}
}

// The options menu changes this variable like any other setting; the callback carries the change
// over to the social lobby.
zoxCvar lobby_privacy("lobby_privacy", CVF_INT, "0", "Change the network mode of the current lobby", &OnLobbyPrivacy); // NOLINT(readability-identifier-naming)

void OnLobbyPrivacy(zoxCvar& variable) {
	zoxSocialLobby* lobby = JoinedLobby();
	// A matchmaking lobby keeps its privacy whatever the variable says, and without a joined lobby
	// there is nothing to change.
	if (lobby == nullptr || lobby->IsMatchmaking()) {
		return;
	}
	const zoxStr value = variable.GetString();
	// Any text other than "1" or "2" falls through to private, so an unexpected value never opens
	// the lobby wider. The options menu does the reverse mapping when it opens, and the two must
	// agree.
	lobby->SetPrivacy(value == "1"	 ? zoxSocialLobby::ACCESS_FRIENDS
			: value == "2"				 ? zoxSocialLobby::ACCESS_DEFAULT
										 : zoxSocialLobby::ACCESS_PRIVATE);
}

}



// The entries continue the row numbering of the player list, so one cursor covers both. Adding an
// entry also means raising the count passed to AddNavigators in CreateWindow and the upper bound
// of the search in OnKeyDown.
const menuNavigator_t zoxUILobbyInstance::g_StartNavigator[3] = {
	{"$LT_MENU_LevelSelect0", "zoxUIMPLevelSelectInstance", 0, FIRST_ENTRY_ROW, nullptr},
	{"$LT_MENU_NEW_MoreMultiplayerOptions0", "zoxUILobbyOptionsMenuInstance", 0, FIRST_ENTRY_ROW + 1, nullptr},
	{"$LT_MENU_NEW_CreateGame1", nullptr, 0, FIRST_ENTRY_ROW + 2, &OnStart},
};

// GetTeamName is called while this table is being initialized, before any menu or game exists, so
// it must not depend on either. Its results are translation keys; UpdateRow passes the same ones
// through Text.
const menuNavigator_t g_teamNavigators[4] = {
	{zoxMorvaneGame::GetTeamName(0), nullptr, 0, 0, &lobbyScreen::OnTeamChoice},
	{zoxMorvaneGame::GetTeamName(1), nullptr, 0, 1, &lobbyScreen::OnTeamChoice},
	{zoxMorvaneGame::GetTeamName(2), nullptr, 0, 2, &lobbyScreen::OnTeamChoice},
	{zoxMorvaneGame::GetTeamName(3), nullptr, 0, 3, &lobbyScreen::OnTeamChoice},
};

// The first two entries are for a local player and the third is for the server looking at somebody
// else. CreateWindow of the context menu picks them by position, so their order matters.
const menuNavigator_t g_playerContextNavigators[3] = {
	{"$LT_MENU_NEW_Team0", nullptr, 0, 0, &lobbyScreen::OnTeamEntry},
	{"$LT_MENU_NEW_Setup0", "zoxUIOptionSkinSelectionMenuInstance", 0, 1, nullptr},
	{"$mp_lobby_kick", nullptr, 0, lobbyScreen::KICK_ROW, &lobbyScreen::OnKick},
};

const menuNavigator_t g_optionLobbyNavigator[1] = {
	{"$LT_MENU_NEW_ValidPickups0", "zoxMPItemMenuInstance", 0, zoxUILobbyOptionsMenuInstance::ROWS, nullptr},
};

// The privacy row has to stay last: for a lobby that cannot change its privacy, CreateWindow drops
// it by asking for one row less. The widget names matter too, since Tick finds "sb2" and "sb3" by
// name to move them.
const uiMenuControl_t g_optionLobbyControls[zoxUILobbyOptionsMenuInstance::ROWS] = {
	lobbyScreen::Row(UI_MENU_CYCLEBOX, "sb1", "$mp_lobby_gamemode", "sv_gamemode", 0, &lobbyScreen::kModes),
	lobbyScreen::Row(UI_MENU_CYCLEBOX, "sb2", "$mp_lobby_timelimit", "sv_timelimit", 1, &lobbyScreen::kTimes),
	lobbyScreen::Row(UI_MENU_CYCLEBOX, "sb3", "$mp_lobby_pointlimit", "sv_pointlimit", 2, &lobbyScreen::kPoints),
	lobbyScreen::Row(UI_MENU_CHECKBOX, "cb1", "$mp_lobby_keeptimers", "sv_keepPowerupDropTimers", 3, nullptr),
	lobbyScreen::Row(UI_MENU_CHECKBOX, "cb2", "$LT_MENU_NEW_MoreMultiplayerOptions20", "sv_randomizePickups", 4, nullptr),
	lobbyScreen::Row(UI_MENU_CHECKBOX, "cb3", "$mp_lobby_candropgpp", "sv_canDropGoldenPowerCells", 5, nullptr),
	lobbyScreen::Row(UI_MENU_CHECKBOX, "cb4", "$LT_MENU_NEW_MoreMultiplayerOptions13", "sv_needflagathome", 6, nullptr),
	lobbyScreen::Row(UI_MENU_CYCLEBOX, "sb4", "$mp_lobby_netmode", "lobby_privacy", 7, &lobbyScreen::kPrivacy),
};

zoxStr GetMPLevelName(const zoxFilePath& path) {
	return GetSPLevelName(path);
}

// ---------------------------------------------------------------------------
// Lobby screen

void zoxUILobbyInstance::CreateWindow() {
	// A leave answered on an earlier lobby must not end this one.
	zoxGame::cMenuManager->State().lobby.leaveAsked = false;
	// The old entries hold label pointers of an earlier window, so they are dropped before new
	// widgets are made.
	m_playerInfos.Empty();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.9f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	lobbyScreen::Title(column, "$word_lobby");
	AG_SeparatorNewHoriz(column);
	// The rows take the room the level, the entries and the prompts leave
	// and scroll the rest: asking for all sixteen pushed those off a small
	// window, out of reach of the keys.
	AG_ZoxScrollBox* list = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	list->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;

	m_navigator.ClearHotBoxFrames();
	for (int32_t i = 0; i < ROWS; ++i) {
		// The reference is used only within this pass, as a later Add may move the array. For the
		// same reason the events below carry the row number and not a pointer to the entry.
		playerInfo_t& info = m_playerInfos.Add(playerInfo_t{});
		info.pPlayer = lobbyScreen::GamePlayer(i);
		ag_box* row = AG_ZoxHotBoxNew(list, AG_BOX_HORIZ, lobbyScreen::HOT_ROW);
		row->wid.flags |= AG_WIDGET_UNFOCUSED_KEYDOWN;
		AG_ZoxHotBoxSetFrame(row, i == 0);
		m_navigator.AddHotBox(row, 0, i);
		AG_SetEvent(row, agEvents::KeyDown, lobbyScreen::RowKeyDown, "%p %i", this, i);
		AG_SetEvent(row, agEvents::MouseButtonDown, lobbyScreen::RowMouseDown, "%p %i", this, i);
		const zoxLabelFont_t& font = GetFont(lobbyScreen::ROW_SCALE);
		// A long name (29 characters) is cut to its column, not drawn into the next.
		info.pNameLabel = AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL | AG_ZOX_LABEL_ELLIPSIS, "", font);
		info.pSkinLabel = AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL | AG_ZOX_LABEL_ELLIPSIS, "", font);
		info.pTeamLabel = AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL | AG_ZOX_LABEL_ELLIPSIS, "", font);
		info.pPingLabel = AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL, "", font);
	}

	// Remembered so that Tick can tell when the server has moved to another level and replace the
	// name and picture.
	m_levelPath = lobbyScreen::SettingText("sv_map");
	ag_box* level = AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, lobbyScreen::FILL_ACROSS);
	AG_BoxSetSpacing(level, 0);
	m_pLevelImage = AG_ZoxImageNew(
		level, lobbyScreen::PicturePath(m_levelPath).c_str(), lobbyScreen::PICTURE_SCALE, zoxColor::white);
	ag_box* details = AG_ZoxHotBoxNew(level, AG_BOX_VERT, lobbyScreen::FILL_ACROSS);
	const zoxStr levelName = GetMPLevelName(zoxFilePath(m_levelPath));
	m_pLevelNameLabel = AG_ZoxLabelNew(details, AG_ZOX_LABEL_HFILL, levelName.c_str(), GetFont(lobbyScreen::ROW_SCALE));
	ag_box* modeBox = AG_ZoxHotBoxNew(details, AG_BOX_HORIZ, lobbyScreen::FILL_HOMOGENOUS);
	const zoxStr modeName = lobbyScreen::Text(lobbyScreen::GameModeName(lobbyScreen::Setting("sv_gamemode", 1)));
	m_pGameModeLabel = AG_ZoxLabelNew(modeBox, AG_ZOX_LABEL_HFILL, modeName.c_str(), GetFont(lobbyScreen::ROW_SCALE));
	m_pGameModeLabel->color = lobbyScreen::kGrey;
	ag_box* limits = AG_ZoxHotBoxNew(details, AG_BOX_HORIZ, lobbyScreen::FILL_HOMOGENOUS);
	m_pPointLimitLabel = AG_ZoxLabelNew(limits, AG_ZOX_LABEL_HFILL, "", GetFont(lobbyScreen::ROW_SCALE));
	m_pPointLimitLabel->color = lobbyScreen::kGrey;
	m_pTimeLimitLabel = AG_ZoxLabelNew(limits, AG_ZOX_LABEL_HFILL, "", GetFont(lobbyScreen::ROW_SCALE));
	m_pTimeLimitLabel->color = lobbyScreen::kGrey;
	ShowLimits(true);

	// Level, options and start belong to whoever runs the match. A client gets no entries at all,
	// and Selectable finds no box for those rows.
	if (!zoxNetwork::cNet->IsClient()) {
		ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
		AG_BoxSetSpacing(entries, 0);
		AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
		AddNavigators(entries, g_StartNavigator, 3, 1, 1.0f);
	}
	m_defaultRow = FIRST_ENTRY_ROW;
	RestorePositionOnReturn();
	AG_SeparatorNewHoriz(column);
	lobbyScreen::Prompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
	zoxMorvaneGame::SetPresence();
	// If the social lobby is not joined yet, the presence set above is repeated by Tick, once,
	// when the lobby reaches the joined state.
	m_bPresenceSet = lobbyScreen::JoinedLobby() != nullptr;
}

void zoxUILobbyInstance::ShowLimits(bool force) {
	const int32_t points = lobbyScreen::Setting("sv_pointlimit", 0);
	const int32_t mode = lobbyScreen::Setting("sv_gamemode", 1);
	// The mode is compared as well as the number because it selects the caption: the same limit of
	// 20 can need another wording after a mode change. CreateWindow passes force because its
	// labels are new and empty even when the remembered values happen to match.
	if (force || points != m_pointLimit || mode != m_limitMode) {
		m_pointLimit = points;
		m_limitMode = mode;
		m_pointLimitText =
			zoxStr::Format("%s: %d", lobbyScreen::Text(zoxMorvaneHudScoreboard::LimitKey(mode)).c_str(), points);
		lobbyScreen::SetLabel(m_pPointLimitLabel, m_pointLimitText.c_str(), lobbyScreen::kGrey);
	}
	const int32_t seconds = lobbyScreen::Setting("sv_timelimit", 0);
	if (force || seconds != m_timeLimit) {
		m_timeLimit = seconds;
		// Minutes are not carried into hours: 90 seconds gives 01:30 and 3600 gives 60:00.
		m_timeLimitText =
			zoxStr::Format("%s: %02d:%02d", lobbyScreen::Text("$mp_lobby_timelimit").c_str(), seconds / 60, seconds % 60);
		lobbyScreen::SetLabel(m_pTimeLimitLabel, m_timeLimitText.c_str(), lobbyScreen::kGrey);
	}
}

void zoxUILobbyInstance::UpdateRow(int32_t row, playerInfo_t& info) {
	zoxPlayer* player = info.pPlayer;
	if (player != nullptr && player->m_bPresent) {
		// A row that was free has stale or empty remembered values, so the first pass after it is
		// taken writes every label without trusting the comparisons. After that a label is written
		// only when its own value differs.
		const bool fresh = !info.bInUse;
		bool shown = fresh;
		if (fresh || player->m_name != info.name) {
			shown = true;
			info.name = player->m_name;
			// Being local wins over the player number: a local player 0 is green, a remote player
			// 0 yellow, and other remote players white.
			const zoxColor& colour = lobbyScreen::LocalPlayer(player)
				? lobbyScreen::kGreen
				: (player->m_playerID != 0 ? lobbyScreen::kWhite : lobbyScreen::kYellow);
			lobbyScreen::SetLabel(info.pNameLabel, info.name.c_str(), colour);
		}
		if (fresh || player->m_skin != info.skin) {
			info.skin = player->m_skin;
			const playerSkinInfo_s* skin = g_cSkins.m_skins.Find(info.skin.c_str());
			// A skin missing from this machine's list is shown under its raw name.
			const zoxStr pretty = skin != nullptr ? lobbyScreen::Text(skin->prettyName.c_str()) : info.skin;
			lobbyScreen::SetLabel(info.pSkinLabel, pretty.c_str(), lobbyScreen::kWhite);
		}
		const bool teams = lobbyScreen::TeamGame(lobbyScreen::Setting("sv_gamemode", 1));
		// Outside the team modes the team counts as -1, so a mode change alone is enough to
		// refresh the column. A player on team 1 in mode 5 has teamShown 1; after a change to mode
		// 3 the comparison is 1 against -1 and the label is emptied.
		const int32_t team = teams ? player->m_team : -1;
		if (fresh || info.teamShown != team) {
			info.teamShown = team;
			// A player not on a team yet (-1) has no name to show either.
			if (!teams || team < 0 || team >= zoxPlayer::TEAMS) {
				info.team = zoxStr();
				lobbyScreen::SetLabel(info.pTeamLabel, "", lobbyScreen::kWhite);
			} else {
				info.team = lobbyScreen::Text(zoxMorvaneGame::GetTeamName(team));
				lobbyScreen::SetLabel(info.pTeamLabel, info.team.c_str(), zoxMorvaneGame::GetTeamColor(team));
			}
		}
		const uint16_t ping = zoxNetwork::cNet->GetPlayerPing(player->m_playerID);
		if (fresh || info.pingShown != ping) {
			info.pingShown = ping;
			info.ping = zoxStr::Format("(%dms)", static_cast<int>(ping));
			lobbyScreen::SetLabel(info.pPingLabel, info.ping.c_str(), lobbyScreen::kWhite);
			shown = true;
		}
		if (shown) {
			zoxPlatform::cApp->DPrintf("Lobby row %d: %s %s\n", row, info.name.c_str(), info.ping.c_str());
		}
		info.bInUse = true;
	} else if (info.bInUse) {
		// Runs once when the player goes, since bInUse is then false. An invitation that Tick
		// later writes into this free row is therefore not wiped by the next pass.
		info.bInUse = false;
		info.name = info.skin = info.team = info.ping = zoxStr();
		lobbyScreen::SetLabel(info.pNameLabel, "", lobbyScreen::kWhite);
		lobbyScreen::SetLabel(info.pSkinLabel, "", lobbyScreen::kWhite);
		lobbyScreen::SetLabel(info.pTeamLabel, "", lobbyScreen::kWhite);
		lobbyScreen::SetLabel(info.pPingLabel, "", lobbyScreen::kWhite);
		// Lies outside the values a shown row can hold, where -1 already means no team.
		info.teamShown = -2;
		info.pingShown = 0xFFFF;
	}
}

void zoxUILobbyInstance::Tick() {
	// The confirmation only raises the flag; the connection is closed here, in the lobby's own
	// tick. The flag is cleared first so that one answer leaves once, and the return keeps the
	// rest of the tick from using a network that was just shut down.
	if (bool& leave = zoxGame::cMenuManager->State().lobby.leaveAsked; leave) {
		leave = false;
		zoxNetwork::cNet->Shutdown(false);
		zoxGame::cMenuManager->PopMenu();
		return;
	}
	const zoxStr map = lobbyScreen::SettingText("sv_map");
	if (map != m_levelPath) {
		m_levelPath = map;
		const zoxStr name = GetMPLevelName(zoxFilePath(m_levelPath));
		lobbyScreen::SetLabel(m_pLevelNameLabel, name.c_str(), lobbyScreen::kWhite);
		if (m_pLevelImage != nullptr && zoxRender::cTextureManager != nullptr) {
			// The pointer takes the new picture's reference and lets the old one go.
			m_pLevelImage->texture = zoxTexturePtr(zoxRender::cTextureManager->LoadTextureFromFile(
				lobbyScreen::PicturePath(m_levelPath).c_str(), RTCM_CLAMP_TO_EDGE, RTFM_LINEAR));
		}
		zoxPlatform::cApp->DPrintf("Lobby level: %s (%s)\n", name.c_str(), m_levelPath.c_str());
	}
	const int32_t mode = lobbyScreen::Setting("sv_gamemode", 1);
	lobbyScreen::SetLabel(m_pGameModeLabel, lobbyScreen::Text(lobbyScreen::GameModeName(mode)).c_str(), lobbyScreen::kGrey);
	// Kept from before the refresh only to log the limit when it really changes.
	const int32_t points = m_pointLimit;
	ShowLimits(false);
	if (points != m_pointLimit) {
		zoxPlatform::cApp->DPrintf("Lobby %s\n", m_pointLimitText.c_str());
	}

	// Until CreateWindow has added all its rows, indexing by player number would run past the
	// array.
	if (m_playerInfos.Length() == static_cast<uint32_t>(ROWS)) {
		const bool joined = lobbyScreen::JoinedLobby() != nullptr;
		int32_t top = 0;
		int32_t bottom = ROWS - 1;
		// Sorts players into rows without gaps: present ones fill from the top, the others from
		// the bottom, and each row gets exactly one player. With only players 0 and 2 present,
		// rows 0 and 1 take them, row 15 takes player 1, row 14 player 3, and so on up to row 2
		// for player 15. A present player is written to a row already drawn in this pass, so a
		// move becomes visible on the next tick.
		for (int32_t i = 0; i < ROWS; ++i) {
			UpdateRow(i, m_playerInfos[static_cast<uint32_t>(i)]);
			zoxPlayer* player = lobbyScreen::GamePlayer(i);
			if (player != nullptr && player->m_bPresent) {
				m_playerInfos[static_cast<uint32_t>(top++)].pPlayer = player;
				continue;
			}
			playerInfo_t& free = m_playerInfos[static_cast<uint32_t>(bottom--)];
			free.pPlayer = player;
			if (!joined) {
				continue;
			}
			// The last free row to be filled lies directly below the players, which makes it the
			// place for the invitation. If it still carries a departed player's name, the
			// invitation waits until UpdateRow has emptied the row. When player 15 is present this
			// branch is not reached and no row is given the invitation.
			if (i == ROWS - 1 && free.name.IsEmpty()) {
				lobbyScreen::SetLabel(free.pNameLabel, lobbyScreen::Text("$mp_lobby_inviteplayer").c_str(), lobbyScreen::kGrey);
			} else if (i < ROWS - 1 &&
				(!free.name.IsEmpty() || (free.pNameLabel != nullptr && !free.pNameLabel->text.IsEmpty()))) {
				// The invitation moves up when a player leaves: its old row
				// shows it without holding a name, and is emptied too.
				free.name = zoxStr();
				lobbyScreen::SetLabel(free.pNameLabel, "", lobbyScreen::kWhite);
			}
		}
	}

	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	// Catches a lobby that finished joining after the window opened; the flag keeps the presence
	// from being set again every tick.
	if (lobby != nullptr && !m_bPresenceSet && lobby->getState() == zoxSocialLobby::STATE_JOINED) {
		m_bPresenceSet = true;
		zoxMorvaneGame::SetPresence();
	}
}

void zoxUILobbyInstance::ActivateRow(int32_t row) {
	if (row < 0 || row >= ROWS || static_cast<uint32_t>(row) >= m_playerInfos.Length()) {
		return;
	}
	const playerInfo_t& info = m_playerInfos[static_cast<uint32_t>(row)];
	PlayMenuSound(ACTIVATE_SOUND);
	// The number is stored, not the pointer, because the context and team menus look the player up
	// again and the kick and team messages are addressed by number. On a free row the same action
	// opens the invitation, but only in a joined lobby.
	if (info.bInUse && info.pPlayer != nullptr) {
		zoxGame::cMenuManager->State().lobby.contextPlayer = info.pPlayer->m_playerID;
		zoxGame::cMenuManager->PushMenu("zoxUIPlayerContextInstance");
	} else if (zoxSocialLobby* lobby = lobbyScreen::JoinedLobby()) {
		lobby->invite();
	}
}

bool zoxUILobbyInstance::Selectable(int32_t row) {
	if (row >= FIRST_ENTRY_ROW) {
		// The entries exist only where CreateWindow added them, so asking for the box also answers
		// whether this machine may use them.
		return m_navigator.Navigator().BoxAt(0, row) != nullptr;
	}
	if (row < 0 || static_cast<uint32_t>(row) >= m_playerInfos.Length()) {
		return false;
	}
	const playerInfo_t& info = m_playerInfos[static_cast<uint32_t>(row)];
	// The invitation is the one free row that says something.
	return info.bInUse || (info.pNameLabel != nullptr && !info.pNameLabel->text.IsEmpty());
}

bool zoxUILobbyInstance::OnKeyDown(int, int key) {
	const bool up = lobbyScreen::Bound(key, "menu_up");
	if (up || lobbyScreen::Bound(key, "menu_down")) {
		// The free rows between the players and the entries hold nothing
		// to choose: the cursor goes over them.
		int32_t col = 0;
		int32_t row = 0;
		m_navigator.GetPos(col, row);
		const int32_t step = up ? -1 : 1;
		// Steps from the current row until something can be chosen. With two players and the
		// invitation in row 2, moving up from the first entry skips the blank rows and lands on
		// row 2. There is no wrap: if nothing is found the cursor stays, and the key still counts
		// as handled.
		for (int32_t next = row + step; next >= 0 && next <= FIRST_ENTRY_ROW + 2; next += step) {
			if (Selectable(next)) {
				m_navigator.IncPos(0, next - row);
				break;
			}
		}
		return true;
	}
	if (!lobbyScreen::Bound(key, "*menu_back") && !lobbyScreen::Bound(key, "menu_activate")) {
		return false;
	}
	// The answer comes later, from the confirmation. The functor captures nothing and reaches the
	// flag through the menu manager, so it does not depend on this screen's address.
	auto yes = [] { zoxGame::cMenuManager->State().lobby.leaveAsked = true; };
	auto no = [] {};
	zoxGame::cMenuManager->Confirm(
		"$mp_lobby_leavelobby", new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no), false);
	return true;
}

void OnStart(zoxUIMenuInstance*) {
	zoxUIMenuManager* menus = zoxGame::cMenuManager;
	zoxGameLocal* game = zoxGame::cLocal;
	// Does nothing without an active menu or a game, so a start that arrives after the menus were
	// closed does not request a second level change.
	if (!menus->MenuActive() || game == nullptr) {
		return;
	}
	menus->Clear();
	// Mode and level are stored before the level change is requested, so the request finds both in
	// place. They are read from the variables at this moment, which picks up whatever the options
	// and level menus last set.
	game->SetGameMode(lobbyScreen::Setting("sv_gamemode", 1));
	zoxGame::Session().pendingLevel = lobbyScreen::SettingText("sv_map");
	game->SetPendingGameState(GAMESTATE_CHANGELEVEL);
	zoxPlatform::cApp->DPrintf("Lobby start: %s\n", zoxGame::Session().pendingLevel.c_str());
}

// ---------------------------------------------------------------------------
// Player context and team choice

void zoxUIPlayerContextInstance::CreateWindow() {
	zoxPlayer* player = lobbyScreen::GamePlayer(zoxGame::cMenuManager->State().lobby.contextPlayer);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	AddTitle(column, player != nullptr ? player->m_name.c_str() : "");
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	// Being local is tested first, so a server is not offered the kick for its own player. A
	// client looking at a remote player gets a menu with only the name and the back prompt.
	if (lobbyScreen::LocalPlayer(player)) {
		AddNavigators(entries, g_playerContextNavigators, 2, 1, 1.0f);
		m_navigator.SetPos(0, 0);
	} else if (zoxNetwork::cNet->IsServer()) {
		AddNavigators(entries, &g_playerContextNavigators[2], 1, 1, 1.0f);
		// The cursor must be placed on the row number given in the navigator table, as this single
		// entry does not sit at row 0.
		m_navigator.SetPos(0, lobbyScreen::KICK_ROW);
	}
	AG_SeparatorNewHoriz(column);
	lobbyScreen::Prompts(this, column, "$word_back");
	AG_WindowShow(m_pWindow);
	// The height is fitted last because it depends on the widgets already in the window.
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, 0);
}

void zoxUIPlayerContextInstance::OnExit() {
	zoxPlayer* player = lobbyScreen::GamePlayer(zoxGame::cMenuManager->State().lobby.contextPlayer);
	if (player == nullptr) {
		return;
	}
	// GamePlayer returns a player only when the game exists, so it can be used here without
	// another check. Remote players have a negative index and are left alone.
	const int32_t client = zoxGame::cLocal->GetLocalClientIDFromPlayer(player);
	if (client >= 0) {
		player->UpdatePlayer(client);
	}
}

void zoxUITeamInstance::CreateWindow() {
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	lobbyScreen::Title(column, "$LT_MENU_NEW_Team0");
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	// All four teams are offered whatever the mode; the choice is handled by OnTeamChoice.
	AddNavigators(entries, g_teamNavigators, 4, 1, 1.0f);
	m_navigator.SetPos(0, 0);
	AG_SeparatorNewHoriz(column);
	lobbyScreen::Prompts(this, column, "$word_back");
	AG_WindowShow(m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, 0);
}

// ---------------------------------------------------------------------------
// Lobby options

zoxUILobbyOptionsMenuInstance::zoxUILobbyOptionsMenuInstance() {
	m_pTitle = zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString("$mp_lobby_gamesettings")
												: "$mp_lobby_gamesettings";
}

int32_t zoxUILobbyOptionsMenuInstance::DefaultPointLimit(int32_t mode) {
	// Each limit returned here is also one of the choices in kPoints, so the cycle box can show
	// it. The result -1 means the mode has no default and the current limit stays.
	switch (mode) {
	case 1:
		return 20;
	case 2:
		return 5;
	case 3:
	case 4:
		return 30;
	case 5:
		return 50;
	case 6:
		return 3;
	default:
		return -1;
	}
}

void zoxUILobbyOptionsMenuInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AddTitle(column, m_pTitle);
	zoxSocialLobby* lobby = lobbyScreen::JoinedLobby();
	// The privacy row is for a lobby of one's own only.
	const bool privacyRow = lobby != nullptr && !lobby->IsMatchmaking();
	if (privacyRow) {
		const zoxSocialLobby::lobbyAccess_e privacy = lobby->GetPrivacy();
		// The lobby's real privacy is written to the variable before the row bound to it is built,
		// so the row opens on the actual state and not on a value left from an earlier lobby.
		lobbyScreen::lobby_privacy.SetNewStringValue(privacy == zoxSocialLobby::ACCESS_FRIENDS ? "1"
				: privacy == zoxSocialLobby::ACCESS_DEFAULT							? "2"
																					: "0",
			true, false);
	}
	uiMenuControl_t* rows = AddControls(column, g_optionLobbyControls, privacyRow ? ROWS : ROWS - 1, true);
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetHorizAlign(entries, AG_BOX_CENTER);
	AddNavigators(entries, g_optionLobbyNavigator, 1, 1, 1.0f);
	rows[0].description = "";
	m_navigator.SetPos(0, 0);
	AG_SeparatorNewHoriz(column);
	ag_zox_label* descriptor =
		AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, lobbyScreen::BLANK_DESCRIPTION, GetFont(lobbyScreen::DESCRIPTION_SCALE));
	descriptor->color = lobbyScreen::kDescriptionGrey;
	m_pControlMap->AddObject(descriptor, DESCRIPTOR, new zoxUIControlMap::UIRTTI<ag_zox_label>());
	AG_SeparatorNewHoriz(column);
	lobbyScreen::Prompts(this, column, "$word_back");
	// Taken as the starting point for Tick, so that merely opening the menu does not count as a
	// mode change and overwrite a point limit chosen earlier.
	m_gameMode = lobbyScreen::Setting("sv_gamemode", 1);
	AG_WindowShow(m_pWindow);
}

void zoxUILobbyOptionsMenuInstance::FocusChanged(ag_box*, uiMenuControl_t* row) {
	auto* descriptor = static_cast<ag_zox_label*>(m_pControlMap->ObjectForName(DESCRIPTOR, nullptr));
	// A row without a description leaves the text of the previous one standing.
	if (descriptor != nullptr && row != nullptr && row->description != nullptr && *row->description != '\0') {
		AG_ZoxLabelSetText(descriptor, row->description);
	}
}

void zoxUILobbyOptionsMenuInstance::Tick() {
	const int32_t mode = lobbyScreen::Setting("sv_gamemode", 1);
	// Everything below runs only on a change of mode, so a point limit the player picks afterwards
	// is kept until the mode changes again.
	if (mode == m_gameMode) {
		return;
	}
	if (zoxSocialLobby* lobby = lobbyScreen::JoinedLobby()) {
		lobby->UpdateMatchmakingMode(mode);
	}
	m_gameMode = mode;
	const int32_t points = DefaultPointLimit(mode);
	if (points >= 0) {
		if (zoxCvar* limit = zox::cCvars->Get("sv_pointlimit")) {
			limit->Set(points);
		}
	}
	// The boxes do not follow their variables by themselves here. Changing to mode 4, for
	// instance, sets the limit to 30, and the point box is then moved to its eleventh choice.
	lobbyScreen::MoveCycleBox(m_pControlMap, "sb2", lobbyScreen::kTimes, "sv_timelimit");
	lobbyScreen::MoveCycleBox(m_pControlMap, "sb3", lobbyScreen::kPoints, "sv_pointlimit");
	zoxPlatform::cApp->DPrintf(
		"Lobby options: game mode %d, point limit %d\n", mode, lobbyScreen::Setting("sv_pointlimit", 0));
}
