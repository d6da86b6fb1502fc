/*
 * Drives hosting, joining by address, browsing public lobbies and waiting for matchmaking from the
 * menus. What must outlive a screen, such as the game mode searched for, the address typed and
 * whether hosting still needs watching, lives in the menu manager's State(), because opening the
 * next screen destroys the current one. Joins from the browser go through LobbyJoin, a typed
 * address through the connectip console command, and hosting through OnNewLobby, with WatchHosting
 * to catch a later refusal. The browser and the matchmaking screen poll the social service in
 * Tick, so their windows open before its answer is in.
 */
#include "game/menu/zoxUIMultiplayerMenus.h"

#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslation.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"
#include "social/zoxSocialLobby.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string>

ZOX_IMPLEMENT_CLASS(zoxUIMultiplayerInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIJoinAddressInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIPublicLobbyTypeInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIPublicLobbyInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIMatchmakingProgressInstance, zoxUIMenuInstance)

namespace {

constexpr const char* LOBBY_CONNECTING_NOTICE = "$mp_lobby_connectingelps";
// The lobby state while the service looks for a lobby to place the player in.
constexpr int32_t LOBBY_STATE_MATCHMAKING = 8;
const zoxColor kLobbyCaptionColour(192, 192, 192, 255);
constexpr float LOBBY_TITLE_SCALE = 1.3f;
constexpr float LOBBY_PROMPT_SCALE = 0.8f;
constexpr float LOBBY_STATUS_SCALE = 0.75f;
// Lobby entry rows start at the multiplayer record's lobbyNavPos times this.
constexpr int32_t LOBBY_ROWS_PER_NAV_POS = 5;
constexpr int32_t LOBBY_HOST_ROW = 4;
// Box flags: fill across; homogeneous and fill across.
constexpr unsigned LOBBY_BOX_HFILL = 0x2;
constexpr unsigned LOBBY_BOX_ROW = 0x3;

zoxStr LobbyText(const char* text) {
	return zoxStr(zoxGame::cTranslation != nullptr && text != nullptr ? zoxGame::cTranslation->TranslateString(text)
																	   : (text != nullptr ? text : ""));
}

bool LobbyKeyBound(int key, const char* command) {
	return key != 0 && zox::cActions->IsKeyBoundToAction(key, command);
}

ag_zox_label* LobbyTitle(void* parent, const char* key) {
	return zoxUIMenuInstance::AddTitle(parent, LobbyText(key).c_str());
}

void LobbyEndSession() {
	zoxNetwork::cNet->Shutdown(false);
}

// A failed start has already been explained by the session.
void LobbyJoin(uint64_t lobbyId) {
	if (zoxNetwork::cNet->StartManagedConnect(lobbyId)) {
		zoxGame::cMenuManager->Notify(LOBBY_CONNECTING_NOTICE, UI_MENU_NOTIFY_NONE, &LobbyEndSession);
	}
}

// A lobby that could not be made ends the session, so nobody waits on a
// game nobody can join.
bool LobbyRefused() {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	if (lobby == nullptr || !lobby->HadError()) {
		return false;
	}
	// The text is built before Shutdown, while the lobby's error is still at hand, and the notice
	// opens after it. Returning true makes OnNewLobby stop instead of opening the lobby screen.
	const zoxStr message = zoxUIMultiplayerInstance::HostFailureText(lobby->GetError());
	zoxNetwork::cNet->Shutdown(false);
	zoxGame::cMenuManager->Notify(LobbyText("$mp_lobby_hostfailed").c_str(), message.c_str(), UI_MENU_NOTIFY_OK, nullptr);
	return true;
}

// Entries take key presses without having the focus, so the highlight test leaves the key to the
// one the navigator lit. Argument 1 is the screen, 2 the entry given in MakeNewEntry, and 3 the
// toolkit's key code, which is turned into a binding code before the lookup.
void LobbyEntryKeyDown(AG_Event* event) {
	auto* info = static_cast<lobbySelectInfo_t*>(AG_PTR(2));
	const ag_box* box = static_cast<ag_box*>(AG_SELF());
	if (info != nullptr && AG_ZoxHotBoxHighlighted(box) &&
		LobbyKeyBound(zoxUI::ZoxKeyForAgarKey(AG_INT(3)), "*menu_select")) {
		zoxUIMenuInstance::PlayMenuSound(zoxUIMenuInstance::ACTIVATE_SOUND);
		// Joining replaces the screen: nothing of it is touched afterwards.
		LobbyJoin(info->lobbyId);
	}
}

void LobbyEntryMouseDown(AG_Event* event) {
	auto* info = static_cast<lobbySelectInfo_t*>(AG_PTR(2));
	const ag_box* box = static_cast<ag_box*>(AG_SELF());
	// Argument 3 is the mouse button, and 1 is the left one. The navigator's motion handler lights
	// the entry when the pointer moves over it.
	if (info != nullptr && AG_INT(3) == 1 && AG_ZoxHotBoxHighlighted(box)) {
		zoxUIMenuInstance::PlayMenuSound(zoxUIMenuInstance::ACTIVATE_SOUND);
		LobbyJoin(info->lobbyId);
	}
}

// The table's row doubles as the search type: row 0 is any game mode, and choosing the entry on
// row 3 stores 3. Reordering g_publicLobbyTypeNavigators therefore changes what is searched for.
// The value is stored before PushMenu because the browser reads it in CreateWindow.
void OnLobbyType(zoxUIMenuInstance* menu) {
	zoxGame::cMenuManager->State().multiplayer.publicSearchType =
		menu->m_pActiveNavigator != nullptr ? menu->m_pActiveNavigator->row : 0;
	zoxGame::cMenuManager->PushMenu("zoxUIPublicLobbyInstance");
}

void LobbyPrompts(zoxUIMenuInstance* menu, void* parent, const char* backKey) {
	menu->AddBackSelectPrompts(parent, backKey, LOBBY_PROMPT_SCALE);
}

void LobbySetLabel(ag_zox_label* label, const char* text) {
	if (label != nullptr) {
		AG_ZoxLabelSetText(label, text);
	}
}

void LobbyShowEntry(lobbySelectInfo_t& info) {
	// nav.text points into the name's own characters, so it is set again whenever the name may
	// have changed; the earlier pointer could dangle.
	info.nav.text = info.name.c_str();
	LobbySetLabel(info.pNameLabel, LobbyText(info.name.c_str()).c_str());
	if (info.pPlayersLabel != nullptr) {
		AG_ZoxLabelSetTextFmt(info.pPlayersLabel, "%d / %d", info.players, info.maxPlayers);
	}
	LobbySetLabel(info.pGameModeLabel, LobbyText(info.gameModeName.c_str()).c_str());
	LobbySetLabel(info.pLevelLabel, info.levelName.c_str());
}

ag_zox_label* LobbyField(void* parent, const char* captionKey, const zoxLabelFont_t& font) {
	ag_box* field = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, LOBBY_BOX_ROW);
	ag_zox_label* caption = AG_ZoxLabelNew(field, 0, LobbyText(captionKey).c_str(), font.name, font.size);
	caption->color = kLobbyCaptionColour;
	ag_zox_label* value = AG_ZoxLabelNew(field, 0, "", font.name, font.size);
	value->color = kLobbyCaptionColour;
	return value;
}

}


const menuNavigator_t g_MultiNavigator[4] = {
	{"$mp_lobby_public", "zoxUIPublicLobbyTypeInstance", 0, 2, nullptr},
	{"Join by address", "zoxUIJoinAddressInstance", 0, 3, nullptr},
	{"$mp_lobby_new", nullptr, 0, LOBBY_HOST_ROW, &OnNewLobby},
	{"Split screen", "zoxUISplitscreenSelectInstance", 0, 5, nullptr},
};

const menuNavigator_t g_publicLobbyTypeNavigators[7] = {
	{"$any_gamemode", nullptr, 0, 0, &OnLobbyType},
	{"$LT_MENU_NEW_CreateGame9", nullptr, 0, 1, &OnLobbyType},
	{"$LT_MENU_NEW_CreateGame12", nullptr, 0, 2, &OnLobbyType},
	{"$LT_MENU_NEW_CreateGame13", nullptr, 0, 3, &OnLobbyType},
	{"$LT_MENU_NEW_CreateGame14", nullptr, 0, 4, &OnLobbyType},
	{"$LT_MENU_NEW_CreateGame10", nullptr, 0, 5, &OnLobbyType},
	{"$LT_MENU_NEW_CreateGame11", nullptr, 0, 6, &OnLobbyType},
};

// --- The multiplayer screen ---

void zoxUIMultiplayerInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	LobbyTitle(column, "$wheel_start_multiplayer");
	AG_SeparatorNewHoriz(column);
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_EXPAND);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	AddNavigators(entries, g_MultiNavigator, 4, 1, 1.0f);
	// Entries placed from this value would start at row 1 * 5 = 5. The browser sets it to 0 when
	// it opens, so its own entries start at row 0.
	zoxGame::cMenuManager->State().multiplayer.lobbyNavPos = 1;
	AG_SeparatorNewHoriz(column);
	AG_SeparatorNewHoriz(column);
	m_defaultRow = LOBBY_HOST_ROW;
	RestorePositionOnReturn();
	LobbyPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
}

zoxStr zoxUIMultiplayerInstance::HostFailureText(const zoxStr& reason) {
	zoxStr text = LobbyText("$mp_lobby_createfailed");
	text += ": ";
	text += reason.IsEmpty() ? LobbyText("$mp_lobby_noreason") : reason;
	return text;
}

// The lobby screen shows the lobby once made and publishes the game; a
// lobby refused after hosting began is caught here, whichever screen is
// open by then: the session ends and the menus make way for the notice.
void zoxUIMultiplayerInstance::WatchHosting() {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	zoxUIMenuManager* menus = zoxGame::cMenuManager;
	if (menus == nullptr || !menus->State().hostingUnwatched || lobby == nullptr) {
		return;
	}
	// Watching ends once this machine no longer hosts or the lobby was joined. The flag is cleared
	// on a refusal too, before the notice opens, so later calls do not report the same one again.
	if (!zoxNetwork::cNet->IsServer() || lobby->getState() == zoxSocialLobby::STATE_JOINED) {
		menus->State().hostingUnwatched = false;
	} else if (lobby->HadError()) {
		menus->State().hostingUnwatched = false;
		// A notice stacks the screen it opens over. Clearing first means that closing it does not
		// lead back to a screen of the session that just ended.
		zoxGame::cMenuManager->Clear();
		LobbyRefused();
	}
}

// Runs when the host entry is chosen. The order matters: local players, then the server, then the
// check for an immediate refusal. Only a host that passed all three is marked as unwatched, which
// leaves refusals that come later to WatchHosting.
void OnNewLobby(zoxUIMenuInstance*) {
	zoxUIMenuManager* menus = zoxGame::cMenuManager;
	if (!menus->MenuActive()) {
		return;
	}
	if (zoxGameLocal* game = zoxGame::cLocal) {
		game->InitLocalPlayers();
	}
	// A server that did not start has said why; no lobby screen for it.
	if (zoxNetwork::cNet->StartServer(NET_CONNECT_MANAGED, zoxUIMultiplayerInstance::LOBBY_PORT) != 0) {
		return;
	}
	if (LobbyRefused()) {
		return;
	}
	menus->State().hostingUnwatched = true;
	// Asked first because pushing an unknown class is an assertion; without that screen the game
	// is still hosted.
	if (menus->CanOpen(zoxUIMultiplayerInstance::LOBBY_SCREEN)) {
		menus->PushMenu(zoxUIMultiplayerInstance::LOBBY_SCREEN);
	} else {
		zoxPlatform::cApp->DPrintf("Hosting a lobby; this build has no lobby screen\n");
	}
}

// --- Joining by address ---

bool ReadJoinAddress(const char* text, uint16_t defaultPort, zoxStr& host, uint16_t& port, zoxStr& why) {
	// Accepts a host alone or host:port: "mill:28000" gives mill and 28000, while "mill" takes
	// defaultPort. On false, why holds the message and host keeps its old value, but port may
	// already have been set to the default.
	constexpr size_t MAX_HOST = 253;
	const std::string address = text != nullptr ? text : "";
	// With no colon, find gives npos and substr(0, npos) is the whole text. A second colon ends up
	// in the port part, where the digit test refuses it.
	const size_t colon = address.find(':');
	const std::string name = address.substr(0, colon);
	if (name.empty()) {
		why = "Type the address of the game to join";
		return false;
	}
	// Connect puts the name into a console command line, so spaces, quotes and semicolons must not
	// get through here.
	if (name.size() > MAX_HOST ||
		name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") != std::string::npos) {
		why = "An address is letters, digits, dots and dashes";
		return false;
	}
	port = defaultPort;
	if (colon != std::string::npos) {
		const std::string digits = address.substr(colon + 1);
		// Five digits at most keep strtoul from overflowing: 99999 converts and is then refused
		// for being over 65535. Text that is no number becomes 0 and fails the same range test.
		const bool number = !digits.empty() && digits.size() <= 5 &&
			digits.find_first_not_of("0123456789") == std::string::npos;
		const unsigned long value = number ? std::strtoul(digits.c_str(), nullptr, 10) : 0;
		if (value < 1 || value > 65535) {
			why = "The port after \":\" is a number from 1 to 65535";
			return false;
		}
		port = static_cast<uint16_t>(value);
	}
	host = zoxStr(name.c_str());
	why.Clear();
	return true;
}

void zoxUIJoinAddressInstance::CreateWindow() {
	// The address typed last time: one that failed comes back to be mended.
	m_address = zoxGame::cMenuManager->State().multiplayer.joinAddress;
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	LobbyTitle(column, "Join by address");
	AG_SeparatorNewHoriz(column);
	ag_zox_label* hint = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, "Address, or address:port", GetFont(LOBBY_STATUS_SCALE));
	hint->color = kLobbyCaptionColour;
	m_pAddressLabel = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, "_", GetFont(1.0f));
	m_pMessageLabel = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, "", GetFont(LOBBY_STATUS_SCALE));
	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AddBackSelectPrompts(column, "$word_back", LOBBY_PROMPT_SCALE);
	MakeKeyLabel(prompts, "menu_delete", "$phrase_deletechar", LOBBY_PROMPT_SCALE);
	AG_WindowShow(m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.6f, 0);
	// At 640 x 480 the prompts are wider than three fifths of the screen.
	WidenToShow(m_pWindow, prompts);
	Show();
}

// The characters listed are ones OnKeyDown types into the address, and the two delete keys match
// its delete branch, so both functions have to change together. A typed key answers with an empty
// command name, which is not the same as the null given for keys this screen does not claim.
const char* zoxUIJoinAddressInstance::OwnCommandOfKey(int key) const {
	// The keys as the bindings name them: Backspace 8, Delete 275.
	if (key == 8 || key == 275) {
		return "menu_delete";
	}
	const bool typed = (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') || key == '.' || key == '-' || key == ';';
	return typed ? "" : nullptr;
}

// Stores the address whenever it is shown, not when connecting, so it survives however the screen
// closes. The underscore is a drawn text cursor and goes into the copy, not into m_address.
void zoxUIJoinAddressInstance::Show() {
	zoxGame::cMenuManager->State().multiplayer.joinAddress = m_address;
	zoxStr shown(m_address);
	shown += "_";
	LobbySetLabel(m_pAddressLabel, shown.c_str());
	zoxPlatform::cApp->DPrintf("Join by address: typed \"%s\"\n", m_address.c_str());
}

void zoxUIJoinAddressInstance::Connect() {
	zoxStr host;
	uint16_t port = 0;
	zoxStr why;
	if (!ReadJoinAddress(m_address.c_str(), zoxUIMultiplayerInstance::LOBBY_PORT, host, port, why)) {
		LobbySetLabel(m_pMessageLabel, why.c_str());
		zoxPlatform::cApp->DPrintf("Join by address: %s\n", why.c_str());
		return;
	}
	zoxPlatform::cApp->DPrintf("Join by address: %s port %u\n", host.c_str(), static_cast<unsigned>(port));
	// The console's own path: its notices, and its refusal while a game runs.
	char command[300];
	// The longest command fits: 10 characters for "connectip ", 253 for the host, 1 for the space,
	// 5 for the port and the final null make 270.
	std::snprintf(command, sizeof(command), "connectip %s %u", host.c_str(), static_cast<unsigned>(port));
	zox::cCommands->Execute(command);
}

// agarKey is the toolkit's code and serves typing; key is the binding code and serves commands.
// Typing is tried first, so a letter bound to *menu_select is entered in the address instead of
// connecting. Returns true for a key that was used.
bool zoxUIJoinAddressInstance::OnKeyDown(int agarKey, int key) {
	char typed = 0;
	if ((agarKey >= 'a' && agarKey <= 'z') || (agarKey >= '0' && agarKey <= '9') || agarKey == '.' ||
		agarKey == '-' || agarKey == ':') {
		typed = static_cast<char>(agarKey);
	} else if (agarKey == ';') {
		typed = ':';
	} else if (agarKey >= AG_KEY_KP0 && agarKey <= AG_KEY_KP0 + 9) {
		// AG_KEY_KP0 + 7 becomes '0' + 7, the character 7; this relies on the ten keypad codes
		// being consecutive.
		typed = static_cast<char>('0' + agarKey - AG_KEY_KP0);
	} else if (agarKey == AG_KEY_KP_PERIOD) {
		typed = '.';
	}
	if (typed != 0) {
		// At full length the character is dropped but the key still counts as used, so it cannot
		// fall through to a command below.
		if (m_address.Length() < MAX_LENGTH) {
			const char text[2] = {typed, '\0'};
			m_address += text;
			LobbySetLabel(m_pMessageLabel, "");
			Show();
		}
		return true;
	}
	if (agarKey == AG_KEY_BACKSPACE || agarKey == AG_KEY_DELETE) {
		if (!m_address.IsEmpty()) {
			m_address = zoxStr(m_address.c_str(), m_address.Length() - 1);
			Show();
		}
		return true;
	}
	if (LobbyKeyBound(key, "*menu_select")) {
		PlayMenuSound(ACTIVATE_SOUND);
		Connect();
		return true;
	}
	return false;
}

// --- The game mode to look for ---

void zoxUIPublicLobbyTypeInstance::CreateWindow() {
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	LobbyTitle(column, "$mp_lobby_public");
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	AddNavigators(entries, g_publicLobbyTypeNavigators, 7, 1, 1.0f);
	m_navigator.SetPos(0, 0);
	AG_SeparatorNewHoriz(column);
	LobbyPrompts(this, column, "$word_back");
	AG_WindowShow(m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, 0);
}

// --- The lobby browser ---

void SetLobbyInfo(lobbySelectInfo_t* info, zoxSocialLobbyMgr::lobby_t& lobby) {
	// Copies one service record into an entry. A level name given by the host wins; without one,
	// its index is looked up among the multiplayer levels, and an index of 0 or one not listed
	// leaves the name empty for DisplayName.
	info->lobbyId = lobby.lobbyId;
	info->name = lobby.name;
	info->players = static_cast<uint8_t>(lobby.players);
	info->maxPlayers = static_cast<uint8_t>(lobby.maxPlayers);
	zoxStr level = lobby.levelName;
	if (level.IsEmpty() && lobby.levelIndex >= 1) {
		zoxArray<mapInfo_t*> levels;
		zoxMorvaneGame::GetMultiPlayerLevelList(levels);
		for (const mapInfo_t* listed : levels) {
			if (listed != nullptr && listed->number == lobby.levelIndex) {
				level = listed->filename;
				break;
			}
		}
	}
	// The host names its level by its settings' path: the player reads the
	// name the level select and the lobby show.
	info->levelName = zoxMorvaneMissionTextMgr::cMgr.DisplayName(level.c_str());
	info->gameModeName = lobby.gameModeName;
	// The range test guards the index into g_szGamemodes; mode 0 or 7 leaves the name empty.
	if (lobby.gameModeName.IsEmpty() && lobby.gameMode >= 1 && lobby.gameMode <= 6) {
		info->gameModeName = zoxMorvaneHudScoreboard::g_szGamemodes[lobby.gameMode];
	}
	info->nav.text = info->name.c_str();
}

// Builds an entry's boxes and ties them to info. The event handlers keep info's address, so it
// must not move or die before the box does; the browser holds its infos behind unique_ptrs, which
// keeps them in place while the vector grows. The labels start empty and are filled by
// LobbyShowEntry, just as in later refreshes.
ag_box* MakeNewEntry(lobbySelectInfo_t& info, zoxUIMenuInstance* screen, AG_ZoxScrollBox* box, int row,
	const zoxLabelFont_t& font) {
	info.nav.text = info.name.c_str();
	info.nav.menuClass = nullptr;
	info.nav.col = 0;
	info.nav.row = row;
	ag_box* entry = AG_ZoxHotBoxNew(box, AG_BOX_HORIZ, zoxUIMenuInstance::ENTRY_STYLE);
	AG_BoxSetSpacing(entry, 0);
	entry->wid.flags |= AG_WIDGET_UNFOCUSED_KEYDOWN;
	ag_box* details = AG_ZoxHotBoxNew(entry, AG_BOX_VERT, LOBBY_BOX_HFILL);
	ag_box* nameBox = AG_ZoxHotBoxNew(details, AG_BOX_HORIZ, LOBBY_BOX_HFILL);
	AG_BoxSetHorizAlign(nameBox, AG_BOX_LEFT);
	info.pNameLabel = AG_ZoxLabelNew(nameBox, 0, "", font.name, font.size);
	AG_ZoxLabelJustify(info.pNameLabel, AG_TEXT_LEFT);
	info.pPlayersLabel = LobbyField(details, "$LT_Extra5", font);
	info.pGameModeLabel = LobbyField(details, "$mp_lobby_gamemode", font);
	info.pLevelLabel = LobbyField(details, "$LT_Extra4", font);
	LobbyShowEntry(info);
	AG_SetEvent(entry, agEvents::KeyDown, LobbyEntryKeyDown, "%p %p", screen, &info);
	AG_SetEvent(entry, agEvents::MouseButtonDown, LobbyEntryMouseDown, "%p %p", screen, &info);
	return entry;
}

zoxUIPublicLobbyInstance::~zoxUIPublicLobbyInstance() {
	// A key already on its way to an entry must not reach it.
	for (const std::unique_ptr<lobbySelectInfo_t>& info : m_lobbies) {
		// An entry without a name label has no box yet, so there are no handlers to remove.
		if (info->pNameLabel != nullptr) {
			ag_box* box = m_navigator.Navigator().BoxAt(info->nav.col, info->nav.row);
			SafeUnsetEvent(box, agEvents::KeyDown.name);
			SafeUnsetEvent(box, agEvents::MouseButtonDown.name);
		}
	}
}

// The first row is lobbyNavPos * 5, which the browser has set to 0, so entry 3 sits at row 3.
// MakeNewEntry stores the row in info.nav, by which Tick and the destructor find the box again.
void zoxUIPublicLobbyInstance::AddEntry(lobbySelectInfo_t& info, uint32_t index) {
	const int row = zoxGame::cMenuManager->State().multiplayer.lobbyNavPos * LOBBY_ROWS_PER_NAV_POS + static_cast<int>(index);
	ag_box* box = MakeNewEntry(info, this, m_pScrollBox, row, GetFont(ENTRY_SCALE));
	m_navigator.AddHotBox(box, 0, row);
}

void zoxUIPublicLobbyInstance::CreateWindow() {
	m_lobbies.clear();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	LobbyTitle(column, "$mp_lobby_public");
	AG_SeparatorNewHoriz(column);
	zoxUIMultiplayerState& multiplayer = zoxGame::cMenuManager->State().multiplayer;
	// Has to come before AddEntry, which computes rows from it: with the 1 left by the multiplayer
	// screen the entries would start at row 5 and the cursor set to row 0 below would find no box.
	multiplayer.lobbyNavPos = 0;
	m_pScrollBox = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	m_pScrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	m_pListStatus = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, "", GetFont(LOBBY_STATUS_SCALE));
	AG_ZoxLabelJustify(m_pListStatus, AG_TEXT_CENTER);
	m_pListStatus->color = kLobbyCaptionColour;
	// ShowListStatus ignores a status that is already set, so this reset makes sure the first real
	// one is shown.
	m_listStatus = LIST_NONE;

	// The list arrives in later ticks: the screen is not held up for it.
	zoxSocialLobbyMgr* list = zoxSocialLobbyMgr::cManager;
	list->refresh(false, multiplayer.publicSearchType);
	m_dRequestTime = zoxPlatform::cTimer->GetSeconds();
	m_bAwaitingList = list->getState() == zoxSocialLobbyMgr::STATE_REQUESTING;
	const uint32_t count = list->getNumLobbies();
	for (uint32_t i = 0; i < count; ++i) {
		auto& info = *m_lobbies.emplace_back(std::make_unique<lobbySelectInfo_t>());
		SetLobbyInfo(&info, list->getLobby(i));
		AddEntry(info, i);
	}
	ShowListStatus(m_bAwaitingList ? LIST_SEARCHING : (count == 0 ? LIST_EMPTY : LIST_SHOWN));
	AG_SeparatorNewHoriz(column);
	m_navigator.SetPos(0, 0);
	LobbyPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
}

// The line under the list says why it is empty; it changes only when its
// reason does, so the browser's ticks build no text.
void zoxUIPublicLobbyInstance::ShowListStatus(listStatus_e status) {
	if (status == m_listStatus || m_pListStatus == nullptr) {
		return;
	}
	m_listStatus = status;
	// Indexed by listStatus_e, so the texts must stay in the enum's order.
	const char* const keys[] = {"", "$mp_lobby_searching", "$mp_lobby_none", "$mp_lobby_noanswer", ""};
	AG_ZoxLabelSetText(m_pListStatus, LobbyText(keys[status]).c_str());
}

// Pumps the service, settles the line under the list and goes no further unless the service
// flagged a change. On a change the infos are filled first, then boxes are refreshed, added or
// removed to match them.
void zoxUIPublicLobbyInstance::Tick() {
	if (m_pScrollBox == nullptr) {
		return;
	}
	zoxSocialLobbyMgr* list = zoxSocialLobbyMgr::cManager;
	list->update();
	const int32_t frame = zox::cEngine != nullptr ? zox::cEngine->m_iFrameCount : 0;
	if (m_bAwaitingList) {
		if (list->getState() != zoxSocialLobbyMgr::STATE_REQUESTING) {
			m_bAwaitingList = false;
			zoxPlatform::cApp->DPrintf("Lobby browser: the list arrived at frame %d\n", frame);
		} else if (zoxPlatform::cTimer->GetSeconds() - m_dRequestTime >= LIST_TIMEOUT_SECONDS) {
			// Timing out ends the wait but not the updates, so a list that comes late still
			// appears through m_bChanged. The status is no longer LIST_SEARCHING after this, so
			// the next block does not replace "no answer" with "none".
			m_bAwaitingList = false;
			zoxPlatform::Warn("Timed out while collecting list of lobbies\n");
			ShowListStatus(list->getNumLobbies() == 0 ? LIST_NO_ANSWER : LIST_SHOWN);
		}
	}
	if (!m_bAwaitingList && m_listStatus == LIST_SEARCHING) {
		ShowListStatus(list->getNumLobbies() == 0 ? LIST_EMPTY : LIST_SHOWN);
	}
	if (!list->m_bChanged) {
		return;
	}
	list->m_bChanged = false;

	const uint32_t count = list->getNumLobbies();
	// Taken before the vector grows, to tell old entries from new ones. With 2 shown and 3 listed
	// it is 2: entries 0 and 1 get new texts, and entry 2 gets a box.
	uint32_t built = static_cast<uint32_t>(m_lobbies.size());
	for (uint32_t i = 0; i < count; ++i) {
		if (i >= m_lobbies.size()) {
			m_lobbies.emplace_back(std::make_unique<lobbySelectInfo_t>());
		}
		SetLobbyInfo(m_lobbies[i].get(), list->getLobby(i));
	}
	bool firstBuilt = false;
	bool changed = false;
	for (uint32_t i = 0; i < count; ++i) {
		lobbySelectInfo_t& info = *m_lobbies[i];
		if (i < built && info.pNameLabel != nullptr) {
			LobbyShowEntry(info);
		} else {
			AddEntry(info, i);
			firstBuilt = firstBuilt || i == 0;
			changed = true;
		}
	}
	// Surplus entries go from the end, so the remaining indexes still match their rows: from 3
	// shown to 1 listed, index 2 goes first, then 1.
	while (built > count) {
		--built;
		lobbySelectInfo_t& gone = *m_lobbies[built];
		// Removing the cell destroys the entry's box.
		m_navigator.RemoveHotBox(gone.nav.col, gone.nav.row);
		// Freed after its box, because the box's handlers hold the info's address.
		m_lobbies.pop_back();
		changed = true;
	}
	if (count == 0 && m_listStatus == LIST_SHOWN) {
		ShowListStatus(LIST_EMPTY);
	} else if (count > 0) {
		ShowListStatus(LIST_SHOWN);
	}
	// Going from no entries to some starts at the top; later refreshes leave the player's scroll
	// offset and cursor alone.
	if (firstBuilt) {
		AG_ZoxScrollBoxSetOffset(m_pScrollBox, 0.0f);
		m_navigator.SetPos(0, 0);
	}
	// Entries built after the window was shown take no keys until laid out.
	if (changed) {
		m_pScrollBox->wid.flags |= AG_WIDGET_UPDATE_WINDOW;
	}
	zoxPlatform::cApp->DPrintf("Lobby browser: %u entries at frame %d\n", count, frame);
	for (uint32_t i = 0; i < count; ++i) {
		zoxPlatform::cApp->DPrintf("Lobby browser entry %u: %s\n", i, m_lobbies[i]->name.c_str());
	}
}

// --- Matchmaking progress ---

void zoxUIMatchmakingProgressInstance::CreateWindow() {
	m_bDone = false;
	m_pTitle = LobbyText("$mp_lobby_matchmaking");
	m_pStatus = LobbyText("$mp_lobby_beginningmm");
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	ag_box* texts = AG_ZoxHotBoxNew(column, AG_BOX_VERT, LOBBY_BOX_HFILL);
	AG_BoxSetHorizAlign(texts, AG_BOX_CENTER);
	ag_zox_label* title = AG_ZoxLabelNew(texts, 0, m_pTitle.c_str(), GetFont(LOBBY_TITLE_SCALE));
	const float titleWidth = AG_ZoxLabelTextWidth(title);
	m_pStatusLabel = AG_ZoxLabelNew(texts, 0, m_pStatus.c_str(), GetFont(LOBBY_STATUS_SCALE));
	const float statusWidth = AG_ZoxLabelTextWidth(m_pStatusLabel);
	AG_BoxNewVert(texts, 0);
	AG_SeparatorNewHoriz(column);
	LobbyPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
	const float wider = titleWidth > statusWidth ? titleWidth : statusWidth;
	// The wider of the two texts plus 32 is handed over, measured while the labels are made: a
	// title of 300 and a status of 180 give 332.
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, 32 + static_cast<int>(wider));
}

// Follows the lobby from search to game. PopMenu, Notify and PushMenu can replace this screen, so
// the branches exclude each other and nothing of the object is used after those calls.
void zoxUIMatchmakingProgressInstance::Tick() {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	if (m_bDone || lobby == nullptr) {
		return;
	}
	lobby->ProcessMessages();
	const int32_t state = lobby->getState();
	if (state == zoxSocialLobby::STATE_UNINITED) {
		zoxGame::cMenuManager->PopMenu();
	} else if (lobby->HadError()) {
		// Copied before cleanUp, so the notice does not depend on what that leaves in the lobby.
		const zoxStr error = lobby->GetError();
		lobby->cleanUp();
		zoxGame::cMenuManager->Notify("Failed to connect", error.c_str(), UI_MENU_NOTIFY_OK, nullptr);
	} else if (state == LOBBY_STATE_MATCHMAKING) {
		m_pStatus = lobby->GetMatchmakingStatus();
		LobbySetLabel(m_pStatusLabel, m_pStatus.c_str());
	} else if (state == zoxSocialLobby::STATE_JOINED) {
		// Set before anything starts, so a further tick cannot start the server or the connection
		// twice, and because the next screen may destroy this one.
		m_bDone = true;
		if (lobby->userIsOwner()) {
			if (zoxNetwork::cNet->StartServer(NET_CONNECT_MANAGED, zoxUIMultiplayerInstance::LOBBY_PORT) == 0 &&
				zoxGame::cMenuManager->CanOpen(zoxUIMultiplayerInstance::LOBBY_SCREEN)) {
				zoxGame::cMenuManager->PushMenu(zoxUIMultiplayerInstance::LOBBY_SCREEN);
			}
		} else if (zoxNetwork::cNet->StartManagedConnectActive()) {
			zoxGame::cMenuManager->Notify(LOBBY_CONNECTING_NOTICE, UI_MENU_NOTIFY_NONE, &LobbyEndSession);
		}
	}
}

// Cancelling just leaves the lobby; the screen stays until Tick finds the lobby in STATE_UNINITED
// and goes back. A key bound to neither command is reported as unused.
bool zoxUIMatchmakingProgressInstance::OnKeyDown(int, int key) {
	if (!LobbyKeyBound(key, "*menu_back") && !LobbyKeyBound(key, "menu_activate")) {
		return false;
	}
	if (zoxSocialLobby* lobby = zoxSocialLobby::cLobby) {
		lobby->leave();
	}
	return true;
}
