/*
 * Builds the pause menu and the mission briefing it can open. OfferedEntries works out a bit mask
 * of the rows the running game allows, and CreateWindow adds a navigator for each bit that is set.
 * Choosing a row either opens the screen named in the table or calls one of the static handlers.
 * Ending the game and quitting first ask through the menu manager, and their callbacks clear the
 * menu stack before they act. Tick closes the menu when a menu word asks for it, and OnExit undoes
 * the pause.
 */
#include "game/menu/zoxUIInGameMenuInstance.h"

#include "audio/zoxMusic.h"
#include "core/zoxCommand.h"
#include "core/zoxRTTI.h"
#include "framework/zoxFilePath.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslation.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxFont.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIUtils.h"

#include <limits>

ZOX_IMPLEMENT_CLASS(zoxUIInGameMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIMissionInstance, zoxUIMenuInstance)

const menuNavigator_t g_inGameMenuNavigators[zoxUIInGameMenuInstance::ENTRY_COUNT] = {
	{"$LT_MENU_Help10", nullptr, 0, 0, &zoxUIInGameMenuInstance::Resume},
	{"$LT_MENU_LoadSavedGame0", "zoxUILoadMenuInstance", 0, 1, nullptr},
	{"$LT_MENU_SaveGame0", "zoxUISaveMenuInstance", 0, 2, nullptr},
	{"$ingame_mission", "zoxUIMissionInstance", 0, 3, nullptr},
	{"$LT_MENU_InGame5", nullptr, 0, 4, &zoxUIInGameMenuInstance::Options},
	{"$cheat_title", "zoxUICheatsMenuInstance", 0, 5, nullptr},
	{"$LT_MENU_InGame8", nullptr, 0, 6, &zoxUIInGameMenuInstance::EndGame},
	{"$mainmenu_quit", nullptr, 0, 7, &zoxUIInGameMenuInstance::Quit},
};

const menuNavigator_t g_missionNavigator[1] = {
	{"$LT_MENU_NEW_SpecialMessage0", nullptr, 0, 0, &zoxUIMissionInstance::OnOK},
};

namespace {

// Either bit closes the menu, and Tick clears both together.
constexpr int32_t CLOSING_BITS = zoxGameLocal::MENU_BACK | zoxGameLocal::MENU_ACTIVATE;
// Platform types that can quit to their desktop.
constexpr int QUITTING_PLATFORMS = 0x7;

// Runs once the quit question is answered with yes. The menus go first, then the console command
// does the rest.
void QuitGame() {
	zoxGame::cMenuManager->Clear();
	zox::cCommands->Execute("quit");
}

// Runs once the end game question is answered with yes. The pause is lifted here before Restart,
// so the restart does not depend on OnExit having done it. Without a local game just the menus go.
void EndTheGame() {
	zoxGame::cMenuManager->Clear();
	if (zoxGameLocal* game = zoxGame::cLocal) {
		game->SetPaused(false);
		game->Restart();
	}
}

// Without a translation table the key itself is shown.
zoxStr TranslateText(const char* key) {
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(key) : key);
}

}

// Collects the offer as a mask and then strips the rows that cannot be opened. In multiplayer on a
// platform of type bit 0 it gives rows 0, 4, 6 and 7, which is 1 + 16 + 64 + 128 = 209, provided
// no row was stripped.
uint32_t zoxUIInGameMenuInstance::OfferedEntries() {
	uint32_t offered = 1u << ENTRY_RESUME | 1u << ENTRY_END_GAME;
	zoxGameLocal* game = zoxGame::cLocal;
	// Game mode 0 is single player. With no local game at all the multiplayer branch applies.
	if (game != nullptr && game->GetGameMode() == 0) {
		offered |= 1u << ENTRY_LOAD | 1u << ENTRY_MISSION | 1u << ENTRY_OPTIONS | 1u << ENTRY_CHEATS;
		zoxPlayer* player = game->GetClientPlayer(0);
		// A demo's run is not the player's to save.
		if (player != nullptr && player->m_pActor.IsValid() && player->m_pActor->m_deathState == 0 &&
			!zoxMorvaneGame::Demo()->IsPlayingBack()) {
			offered |= 1u << ENTRY_SAVE;
		}
	} else {
		offered |= 1u << ENTRY_OPTIONS;
	}
	if (zoxPlatform::cApp != nullptr && (zoxPlatform::cApp->GetPlatformType() & QUITTING_PLATFORMS) != 0) {
		offered |= 1u << ENTRY_QUIT;
	}
	// A screen this build does not have is not offered: opening it would
	// fail the menu stack's assertion.
	for (int32_t entry = 0; entry < ENTRY_COUNT; ++entry) {
		const char* screen = g_inGameMenuNavigators[entry].menuClass;
		// A row without a menu class calls a function instead, so this test leaves it alone.
		if (screen != nullptr && zoxRTTI::Find(screen) == nullptr) {
			offered &= ~(1u << entry);
		}
	}
	return offered;
}

void zoxUIInGameMenuInstance::CreateWindow() {
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	MakeUserLabel(column, 0);
	AddTitle(column, TranslateText("$LT_MENU_InGame0").c_str());
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	// The navigator gets the whole table, although some of its rows may not be added below.
	m_navigator.m_pNavigators = g_inGameMenuNavigators;
	const uint32_t offered = OfferedEntries();
	for (int32_t entry = 0; entry < ENTRY_COUNT; ++entry) {
		if ((offered & (1u << entry)) != 0) {
			// Added one at a time so that a row left out leaves a gap in the numbering instead of
			// moving the later ones up.
			AddNavigator(entries, &g_inGameMenuNavigators[entry], 1, 1.0f);
		}
	}
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$LT_MENU_NEW_Start7", 0.8f);
	// Each pause starts on Resume: a path of keys counted from it must not
	// land on Quit because the last pause ended elsewhere.
	RestorePositionOnReturn();
	AG_WindowShow(m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, 0);
}

void zoxUIInGameMenuInstance::Tick() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game == nullptr || (game->AllMenuWords() & CLOSING_BITS) == 0) {
		return;
	}
	// The press that closes the menu is not also taken by the game.
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		// The test above does not tell which player's word held the bit, so it is cleared in all
		// of them. Other bits stay for their own readers.
		game->MenuWord(local) &= ~CLOSING_BITS;
	}
	// Popped last, as nothing here may use the screen once it is closed.
	zoxGame::cMenuManager->PopMenu();
}

// The pause test makes a second call do nothing: Resume calls this directly and then clears the
// stack. A game that was not paused keeps its music as it is.
void zoxUIInGameMenuInstance::OnExit() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game != nullptr && game->IsPaused()) {
		game->SetPaused(false);
		if (zox::cMusic != nullptr) {
			zox::cMusic->Resume();
		}
	}
}

// Lifts the pause while the screen still exists, then drops the whole stack and not just this
// menu.
void zoxUIInGameMenuInstance::Resume(zoxUIMenuInstance* menu) {
	menu->OnExit();
	zoxGame::cMenuManager->Clear();
}

void zoxUIInGameMenuInstance::Options(zoxUIMenuInstance*) {
	zoxUIOptionMenuInstance::Instantiate();
}

void zoxUIInGameMenuInstance::EndGame(zoxUIMenuInstance*) {
	zoxGame::cMenuManager->Confirm("$maingame_promptsp", &EndTheGame, nullptr, false);
}

void zoxUIInGameMenuInstance::Quit(zoxUIMenuInstance*) {
	zoxGame::cMenuManager->Confirm("$maingame_promptq", &QuitGame, nullptr, false);
}

void zoxUIMissionInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.75f), 0);
	zoxStr name;
	zoxStr description;
	// Without a current level both texts stay empty, and the screen still opens with its OK entry.
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		zoxStr folder("levels/");
		folder += level->m_levelName;
		// A level named "foo" is looked up as foo.mis in the folder levels/foo.
		zoxStr file(level->m_levelName);
		file += ".mis";
		const zoxMorvaneMissionText* text =
			zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(zoxFilePath(folder.c_str(), file.c_str()));
		name = TranslateText(text->name.c_str());
		description = TranslateText(text->description.c_str());
	}
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetSpacing(column, 32);
	ag_zox_label* title = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, name.c_str(), GetFont(1.3f));
	title->color = zoxColor(0, 255, 0, 255);
	// On the dark panel the title's briefing has: over play the text would
	// sit on the level itself.
	ag_box* textBox = AG_ZoxHotBoxNew(column, AG_BOX_VERT, static_cast<unsigned>(AG_BOX_EXPAND) | AG_ZOX_HOTBOX_DARK);
	// Starts empty because the wrapping needs the box's final width, known only after the layout
	// below.
	ag_zox_label* body = AG_ZoxLabelNew(textBox, AG_ZOX_LABEL_HFILL, "", GetFont(1.0f));
	body->color = zoxColor(0, 255, 255, 255);
	AddNavigators(column, g_missionNavigator, 1, 1, 1.0f);
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$LT_MENU_NEW_Start7", 0.8f);
	RestoreLastInstancePosition();
	// Laid out again with every widget in it: before, the text box had no
	// width and the briefing wrapped after each word down to its first.
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.75f), 0);
	AG_WindowShow(m_pWindow);
	// Wrapped to the box's width once it has its place, and kept whole: a
	// briefing is read to the end.
	if (body->font != nullptr && !description.IsEmpty()) {
		const AG_Rect2& r = textBox->wid.rView;
		// Wraps the text in place, which is why description is a local string and is handed to the
		// label afterwards.
		body->font->FitTextToRect(description, static_cast<float>(r.x1), static_cast<float>(r.y1),
			static_cast<float>(r.x2), std::numeric_limits<float>::max(), 1.0f);
	}
	// Done outside the test, so without a font the text still appears, unwrapped.
	AG_ZoxLabelSetText(body, description.c_str());
}

void zoxUIMissionInstance::OnOK(zoxUIMenuInstance*) {
	zoxGame::cMenuManager->PopMenu();
}
