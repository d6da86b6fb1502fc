#include "game/menu/zoxUIInGameMenuInstance.h"

#include "audio/zoxMusic.h"
#include "core/zoxCommand.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIUtils.h"

ZOX_IMPLEMENT_CLASS(zoxUIInGameMenuInstance, zoxUIMenuInstance)

const menuNavigator_t g_inGameMenuNavigators[2] = {
	{"$LT_MENU_Help10", nullptr, 0, 0, &zoxUIInGameMenuInstance::Resume},
	{"$mainmenu_quit", nullptr, 0, 1, &zoxUIInGameMenuInstance::Quit},
};

namespace {

constexpr int32_t CLOSING_BITS = zoxGameLocal::MENU_BACK | zoxGameLocal::MENU_ACTIVATE;

void QuitGame() {
	zoxGame::cMenuManager->Clear();
	zox::cCommands->Execute("quit");
}

}

void zoxUIInGameMenuInstance::CreateWindow() {
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	MakeUserLabel(column, 0);
	const char* title = zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString("$LT_MENU_InGame0")
														 : "$LT_MENU_InGame0";
	ag_zox_label* heading = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, title, GetFont(1.3f));
	AG_ZoxLabelJustify(heading, AG_TEXT_CENTER);
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AddNavigators(entries, g_inGameMenuNavigators, 2, 1, 1.0f);
	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AG_BoxNewHoriz(column, 0);
	AG_BoxSetSpacing(prompts, 50);
	MakeKeyLabel(prompts, "*menu_back", "menu_activate", "$LT_MENU_NEW_Start7", 0.8f);
	MakeKeyLabel(prompts, "*menu_select", "$word_select", 0.8f);
	RestoreLastInstancePosition();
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
		game->MenuWord(local) &= ~CLOSING_BITS;
	}
	zoxGame::cMenuManager->PopMenu();
}

void zoxUIInGameMenuInstance::OnExit() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game != nullptr && game->IsPaused()) {
		game->SetPaused(false);
		if (zox::cMusic != nullptr) {
			zox::cMusic->Resume();
		}
	}
}

void zoxUIInGameMenuInstance::Resume(zoxUIMenuInstance*) {
	zoxGame::cMenuManager->Clear();
}

void zoxUIInGameMenuInstance::Quit(zoxUIMenuInstance*) {
	zoxGame::cMenuManager->Confirm("$maingame_promptq", &QuitGame, nullptr, false);
}
