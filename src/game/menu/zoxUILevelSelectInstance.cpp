/*
 * Carries the player from the list of levels through a level's briefing into the game, and from a
 * finished level's statistics to whatever comes next. The list stores the chosen path in the
 * session's pendingLevel before it opens the briefing, which reads picture, name and text from
 * that path. Starting the level turns the path back into a level name. The intermission reads the
 * session's record of the finished level, and its Continue leads to a closing demo, the next
 * briefing, the credits or the list. Both the briefing and the statistics are fitted again from
 * Tick once the window layout has settled.
 */
#include "game/menu/zoxUILevelSelectInstance.h"

#include "framework/zoxAssert.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxCheatManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxTranslation.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMPLevelSelectInstance.h"
#include "game/menu/zoxUIMenuManager.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxFont.h"
#include "social/zoxSocialManager.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

// The menu manager is given these screens by class name as text, so renaming a class means
// changing the PushMenu calls below as well.
ZOX_IMPLEMENT_CLASS(zoxUILevelSelectInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUILevelDescriptionInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIIntermissionInstance, zoxUIMenuInstance)


const int32_t zoxUIIntermissionInstance::cheatForIndex[18] = {4, 11, 14, 12, 10, 5, 6, 9, 16, 8, 1, 2, 7, 3, 15, 0, 13, 17};

const menuNavigator_t g_StartNavigator[1] = {
	{"$LT_MENU_NEW_StartSinglePlayer1", nullptr, 0, 0, &OnSelect},
};

const menuNavigator_t g_IntermissionNavigator[1] = {
	{"$word_continue", nullptr, 0, 0, &OnContinueSelect},
};

namespace {

const zoxColor SELECT_TITLE_COLOUR(255, 255, 0, 255);
const zoxColor GREY(192, 192, 192, 255);
const zoxColor STATS_COLOUR(192, 255, 192, 255);
const zoxColor NAME_COLOUR(0, 255, 0, 255);
const zoxColor BRIEFING_COLOUR(0, 255, 255, 255);

// Without a translation table the key itself is shown.
zoxStr LevelText(const char* key) {
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(key) : key);
}

void AddLevelPrompts(zoxUIMenuInstance& menu, ag_box* parent) {
	menu.AddBackSelectPrompts(parent, "$LT_MENU_NEW_Start7", 0.8f);
}

// A caption and its value side by side in an unselectable hot box; the
// value label is answered.
ag_zox_label* AddLevelStat(zoxUIMenuInstance& menu, void* parent, const char* captionKey, const char* value, float scale,
	const zoxColor& colour) {
	// Homogenous cells give caption and value the same width, so the values line up from row to
	// row.
	ag_box* row = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, AG_BOX_HOMOGENOUS | AG_BOX_HFILL);
	ag_zox_label* caption = AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL, LevelText(captionKey).c_str(), menu.GetFont(scale));
	caption->color = colour;
	ag_zox_label* shown = AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL, value, menu.GetFont(scale));
	shown->color = colour;
	return shown;
}

// A level opened by crystals that the player has not opened yet: named,
// with the crystals found against those it needs, so the player knows it
// is there and what it takes. Nothing for any other level.
void AddCrystalLock(zoxUIMenuInstance& menu, void* parent, const mapInfo_t& level, float scale, const zoxColor& colour) {
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	// A minimum of zero or less marks a level that crystals do not open. The profile must exist,
	// as it is used without a test.
	if (level.minCrystals <= 0 || profile->IsLevelUnlocked(level.number)) {
		return;
	}
	zoxStr caption = GetSPLevelName(zoxFilePath(zoxUILevelSelectInstance::LevelPath(level)));
	caption += " - ";
	caption += LevelText("$levelselect_locked");
	// With 12 crystals found and 30 needed the value reads "12 / 30" followed by the translated
	// word.
	const zoxStr value = zoxStr::Format("%i / %i %s", profile->GetTotalCrystalsFound(), level.minCrystals,
		LevelText("$levelselect_crystals").c_str());
	AddLevelStat(menu, parent, caption.c_str(), value.c_str(), scale, colour);
}

// The level chosen is the session's pending one, as LevelPath names it:
// "levels/<name>/<name>".
zoxStr PendingLevelName() {
	const zoxStr& path = zoxGame::Session().pendingLevel;
	constexpr int32_t FOLDER = 7;  // "levels/"
	// Takes off the folder and the middle slash and halves the rest, since the name stands there
	// twice. "levels/foo/foo" has 14 characters, (14 - 7 - 1) / 2 is 3, and the 3 characters from
	// position 7 are "foo".
	const int32_t length = path.Length() > FOLDER ? (path.Length() - FOLDER - 1) / 2 : 0;
	zoxStr name = path.Mid(FOLDER, static_cast<size_t>(length));
	// Rebuilding the path catches one that does not have the doubled form, where halving would
	// give a wrong name.
	zoxAssert(zoxStr::Format("levels/%s/%s", name.c_str(), name.c_str()) == path);
	return name;
}

// The name comes from the session and not from a screen, so it can still be read after the menus
// are cleared.
void StartSelectedLevel() {
	zoxGame::cMenuManager->Clear();
	zoxMorvaneGame::StartSinglePlayerLevel(PendingLevelName().c_str());
}

}

// ---------------------------------------------------------------------------
// Pictures and names

ag_zox_async_image* GetSPLevelImage(void* parent, zoxFilePath& path, float scale) {
	// This changes the caller's own path object, which names the picture from here on. A caller
	// that still needs the old extension has to pass a copy.
	path.SetExtension("png");
	return AG_ZoxAsyncImageNew(parent, path.GetZPFPath().c_str(), 1280, 720, scale, zoxColor::white);
}

// Builds one line of a level list, with the picture on the left and a column of details beside it.
// The answer is the navigator's box inside that column; the column itself comes back through the
// optional out parameter, for rows added under the name.
ag_box* AddLevelLine(zoxUIMenuInstance& menu, void* parent, levelSelectInfo_t& entry, float pictureScale,
	ag_box** column) {
	// The navigator points into the entry's own name, so the entry must neither move nor go away
	// while the line is shown.
	entry.nav.text = entry.name.c_str();
	ag_box* line = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, AG_BOX_HFILL);
	AG_BoxSetSpacing(line, 0);
	zoxFilePath picture(entry.path);
	ag_zox_async_image* image = GetSPLevelImage(line, picture, pictureScale);
	image->paddingLeft = 8;
	image->paddingTop = 8;
	ag_box* details = AG_ZoxHotBoxNew(line, AG_BOX_VERT, AG_BOX_HFILL);
	if (column != nullptr) {
		*column = details;
	}
	return menu.AddNavigator(details, &entry.nav, 0, 1.0f);
}

zoxStr GetSPLevelName(const zoxFilePath& path) {
	zoxFilePath text(path);
	// Works on a copy, so the caller's path keeps its extension.
	text.SetExtension("mis");
	const zoxMorvaneMissionText* mission = zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(text);
	return LevelText(mission->name.c_str());
}

// ---------------------------------------------------------------------------
// Level select

zoxStr zoxUILevelSelectInstance::LevelPath(const mapInfo_t& level) {
	// PendingLevelName takes this form apart again, so the two have to change together.
	return zoxStr::Format("levels/%s/%s", level.filename.c_str(), level.filename.c_str());
}

// Keeps the scroll position for the next time the list is opened. The scroll box is looked up by
// the name CreateWindow registered it under, and nothing is saved if it is not found.
zoxUILevelSelectInstance::~zoxUILevelSelectInstance() {
	if (m_pControlMap != nullptr) {
		if (auto* scrollBox = static_cast<AG_ZoxScrollBox*>(m_pControlMap->ObjectForName(SCROLL_BOX, nullptr))) {
			SaveScrollOffset(scrollBox->scrollOffset);
		}
	}
}

// Works in four passes: gather the entries, build their lines, add the locked crystal levels, and
// place the cursor and the scroll offset by comparing the list with the one last shown.
void zoxUILevelSelectInstance::CreateWindow() {
	m_entries.Empty();
	m_levelList.Empty();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	zoxMorvaneGame::GetSinglePlayerLevelList(m_levelList);

	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AddTitle(column, LevelText("$LT_MENU_LevelSelect0").c_str());
	AG_SeparatorNewHoriz(column);
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	// Lets the scroll box receive mouse button presses while another widget has the focus.
	scrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	m_pControlMap->AddObject(scrollBox, SCROLL_BOX, new zoxUIControlMap::UIRTTI<AG_ZoxScrollBox>());

	zoxMorvaneProfile* profile = zoxGame::cProfile;
	// With this cheat every level is listed, whatever the profile has unlocked.
	const bool allLevels = zoxGame::cLocal != nullptr && (zoxGame::cLocal->GetCheatFlags() & CHEAT_CHEAT7) != 0;
	// The entries first: their navigators point into the names, which must
	// not move while the list grows.
	for (uint32_t i = 0; i < m_levelList.Length(); ++i) {
		const mapInfo_t* level = m_levelList[i];
		if (!allLevels && !profile->IsLevelUnlocked(level->number)) {
			continue;
		}
		levelSelectInfo_t entry = {};
		entry.path = LevelPath(*level);
		entry.name = GetSPLevelName(zoxFilePath(entry.path));
		entry.levelIndex = level->number;
		// The row is the index in m_entries, not in the full level list: if levels 1, 2 and 5 are
		// unlocked they get rows 0, 1 and 2. UIMenu_OnLevelSelect relies on this. The text stays
		// null until AddLevelLine can point it at the stored name.
		entry.nav = menuNavigator_t{nullptr, nullptr, 0, static_cast<int32_t>(m_entries.Length()), &UIMenu_OnLevelSelect};
		m_entries.Add(entry);
	}
	// No shared table here, as each entry carries its own navigator.
	m_navigator.m_pNavigators = nullptr;
	for (uint32_t i = 0; i < m_entries.Length(); ++i) {
		// Must be a reference: AddLevelLine stores pointers into the entry.
		levelSelectInfo_t& entry = m_entries[i];
		ag_box* details = nullptr;
		ag_box* navigator = AddLevelLine(*this, scrollBox, entry, 0.4f, &details);
		AG_BoxSetHomogenous(navigator, 1);
		const bool played = profile->HasLevelBeenPlayed(entry.levelIndex);
		if (!played) {
			// An empty cell between the name and the mark, which keeps "New" at the right edge.
			AG_BoxNewHoriz(navigator, AG_BOX_HFILL);
			ag_zox_label* fresh = AG_ZoxLabelNew(navigator, AG_ZOX_LABEL_HFILL, "New", GetFont(1.0f));
			AG_ZoxLabelJustify(fresh, AG_TEXT_RIGHT);
			fresh->color = SELECT_TITLE_COLOUR;
			fresh->shadowed = true;
		}
		int hours = 0;
		int minutes = 0;
		int seconds = 0;
		profile->GetLevelTime(entry.levelIndex, hours, minutes, seconds);
		int gold = 0;
		int totalGold = 0;
		int crystals = 0;
		int totalCrystals = 0;
		int secrets = 0;
		int totalSecrets = 0;
		profile->GetLevelStatus(entry.levelIndex, gold, totalGold, crystals, totalCrystals, secrets, totalSecrets);
		// An unplayed level shows "N/A" instead of zeros that would look like a result.
		const auto shown = [played](zoxStr text) { return played ? text : zoxStr("N/A"); };
		AddLevelStat(*this, details, "$EX_LT_BestTime",
			shown(zoxStr::Format("%02d:%02d:%02d", hours, minutes, seconds)).c_str(), 0.8f, GREY);
		AddLevelStat(*this, details, "$EX_LT_SecretsFound", shown(zoxStr::Format("%i / %i", secrets, totalSecrets)).c_str(),
			0.8f, GREY);
		AddLevelStat(*this, details, "$EX_LT_GoldFound", shown(zoxStr::Format("%i / %i", gold, totalGold)).c_str(), 0.8f,
			GREY);
		AddLevelStat(*this, details, "$EX_LT_CrystalsFoundNew",
			shown(zoxStr::Format("%i / %i", crystals, totalCrystals)).c_str(), 0.8f, GREY);
	}
	// With the cheat on, the locked levels already stand in the list as entries.
	if (!allLevels) {
		for (uint32_t i = 0; i < m_levelList.Length(); ++i) {
			// These rows are not navigators and not in m_entries, so the cursor's row numbers are
			// unaffected.
			AddCrystalLock(*this, scrollBox, *m_levelList[i], 0.8f, GREY);
		}
	}
	AG_SeparatorNewHoriz(column);
	AddLevelPrompts(*this, column);
	AG_WindowShow(m_pWindow);

	if (zoxPlatform::cApp != nullptr) {
		zoxStr listed;
		for (uint32_t i = 0; i < m_entries.Length(); ++i) {
			listed += i > 0 ? ", " : "";
			listed += m_entries[i].name;
		}
		zoxPlatform::cApp->DPrintf("Level select lists %u: %s\n", m_entries.Length(), listed.c_str());
	}
	const int32_t added = static_cast<int32_t>(m_entries.Length());
	// May be null, so each use below tests it.
	zoxUIScreenMemory* memory = Memory();
	// A level opened since the list was last shown is the one the player
	// comes for: the newest entry not played yet.
	int32_t fresh = -1;
	// A remembered count of zero means there is no earlier list to compare with, and then nothing
	// counts as new. If 4 were listed and there are 6 now, the search runs from row 5 down and
	// stops at the first unplayed level, which may also be an older one.
	if (memory != nullptr && memory->listed > 0 && added > memory->listed) {
		for (int32_t i = added - 1; i >= 0 && fresh < 0; --i) {
			if (!profile->HasLevelBeenPlayed(m_entries[static_cast<uint32_t>(i)].levelIndex)) {
				fresh = i;
			}
		}
	}
	// The remembered row may lie beyond the end of a shorter list, for instance after the cheat
	// for all levels is turned off, so the list starts again at the top.
	if (memory != nullptr && added < memory->listed) {
		memory->scrollOffset = 0.0f;
		m_navigator.SetPos(0, 0);
	} else if (fresh >= 0) {
		// The offset is set before the cursor here and after it in the last branch. A scroll
		// caused by moving the cursor therefore stands for a new level, while otherwise the saved
		// offset has the last word.
		AG_ZoxScrollBoxSetOffset(scrollBox, SavedScrollOffset());
		m_navigator.SetPos(0, fresh);
	} else {
		RestoreLastInstancePosition();
		AG_ZoxScrollBoxSetOffset(scrollBox, SavedScrollOffset());
	}
	if (memory != nullptr) {
		// Stored after the comparisons above, which need the old count.
		memory->listed = added;
	}
}

// Shared by both level lists. The multiplayer screen is tested first and handed on; any other
// screen than the single-player list is ignored.
void UIMenu_OnLevelSelect(zoxUIMenuInstance* menu) {
	if (menu != nullptr && menu->m_pActiveNavigator != nullptr && menu->InstanceOf(zoxUIMPLevelSelectInstance::info)) {
		MPLevelChosen(menu);
		return;
	}
	if (menu == nullptr || menu->m_pActiveNavigator == nullptr || !menu->InstanceOf(zoxUILevelSelectInstance::info)) {
		return;
	}
	auto* select = static_cast<zoxUILevelSelectInstance*>(menu);
	const int32_t row = menu->m_pActiveNavigator->row;
	// The row indexes m_entries, so one outside the list is dropped.
	if (row < 0 || static_cast<uint32_t>(row) >= select->m_entries.Length()) {
		return;
	}
	// Set before the push, because the briefing screen reads it while it is being built.
	zoxGame::Session().pendingLevel = select->m_entries[static_cast<uint32_t>(row)].path;
	zoxGame::cMenuManager->PushMenu("zoxUILevelDescriptionInstance");
}

// ---------------------------------------------------------------------------
// Level description

void zoxUILevelDescriptionInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.95f), 0);
	zoxFilePath path(zoxGame::Session().pendingLevel);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	// The gaps shrink with the window: at 32 pixels a 640 x 480 one had no
	// room left for the prompts.
	const int32_t height = zoxPlatform::cApp != nullptr ? zoxPlatform::cApp->m_iHeight : 768;
	// Both cases meet at 768, where 768 / 24 is 32; at 480 the gap is 20. The picture's scale
	// follows the same limit and drops from 0.6 to 0.375 at 480.
	AG_BoxSetSpacing(column, height >= 768 ? 32 : height / 24);
	ag_box* pictureBox = AG_BoxNewHoriz(column, AG_BOX_HFILL);
	AG_BoxSetHorizAlign(pictureBox, AG_BOX_CENTER);
	// The picture shrinks with short windows too: at 640 x 480 its full size
	// left the briefing two lines and cut the rest.
	GetSPLevelImage(pictureBox, path, height >= 768 ? 0.6f : 0.6f * static_cast<float>(height) / 768.0f);
	// By now path ends in .png, because GetSPLevelImage changed it. The name lookup puts .mis on a
	// copy of its own.
	ag_zox_label* name =
		AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, GetSPLevelName(path).c_str(), GetFont(1.3f));
	AG_ZoxLabelJustify(name, AG_TEXT_CENTER);
	name->color = NAME_COLOUR;
	ag_box* textBox = AG_ZoxHotBoxNew(column, AG_BOX_VERT, static_cast<unsigned>(AG_BOX_EXPAND) | AG_ZOX_HOTBOX_DARK);
	// Left empty until FitBriefing knows the box's size.
	ag_zox_label* body = AG_ZoxLabelNew(textBox, AG_ZOX_LABEL_HFILL, "", GetFont(1.0f));
	body->color = BRIEFING_COLOUR;
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	AddNavigators(entries, g_StartNavigator, 1, 1, 1.0f);
	AG_SeparatorNewHoriz(column);
	AddLevelPrompts(*this, column);
	// Laid out again with every widget in it: the briefing is wrapped to the
	// box's place.
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.95f), 0);
	AG_WindowShow(m_pWindow);
	zoxFilePath missionPath(path);
	missionPath.SetExtension("mis");
	// Kept unwrapped, so that a later fit starts from the original text and not from lines already
	// broken for another width.
	m_briefing = LevelText(zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(missionPath)->description.c_str());
	// Tick does nothing while these two pointers are null, so they are set once the text is ready.
	m_pBriefingBox = textBox;
	m_pBriefing = body;
	FitBriefing();
}

void zoxUILevelDescriptionInstance::FitBriefing() {
	const AG_Rect2& r = m_pBriefingBox->wid.rView;
	// The rectangle is noted even if there is nothing to wrap; otherwise Tick would find a
	// difference and fit again on every tick.
	m_fittedTo[0] = r.x1;
	m_fittedTo[1] = r.y1;
	m_fittedTo[2] = r.x2;
	m_fittedTo[3] = r.y2;
	// The fitting changes the string it is given, so it gets a copy and m_briefing stays whole.
	zoxStr fitted = m_briefing;
	if (m_pBriefing->font != nullptr && !fitted.IsEmpty()) {
		m_pBriefing->font->FitTextToRect(fitted, static_cast<float>(r.x1), static_cast<float>(r.y1),
			static_cast<float>(r.x2), static_cast<float>(r.y2), 1.0f);
	}
	AG_ZoxLabelSetText(m_pBriefing, fitted.c_str());
	if (zoxPlatform::cApp != nullptr) {
		// With developer 1, for tests to read what the box shows.
		zoxPlatform::cApp->DPrintf("Level briefing fitted to %i x %i: %s\n", r.x2 - r.x1, r.y2 - r.y1, fitted.c_str());
	}
}

void zoxUILevelDescriptionInstance::Tick() {
	zoxUIMenuInstance::Tick();
	if (m_pBriefingBox == nullptr || m_pBriefing == nullptr) {
		return;
	}
	// The window's layout settles after the screen is built: the box first
	// measured was not the one drawn, and the briefing lost its end.
	const AG_Rect2& r = m_pBriefingBox->wid.rView;
	// All four edges count, since the fitting is given the box's position as well as its size.
	if (r.x1 != m_fittedTo[0] || r.y1 != m_fittedTo[1] || r.x2 != m_fittedTo[2] || r.y2 != m_fittedTo[3]) {
		FitBriefing();
	}
}

void OnSelect(zoxUIMenuInstance*) {
	// Ignores a press that arrives after the menus have been cleared, so a level is not started
	// twice.
	if (!zoxGame::cMenuManager->MenuActive()) {
		return;
	}
	// When achievements are disabled the player is asked about the cheats first. Both answers
	// start the level: yes turns the cheats off beforehand, no leaves them on.
	if (zoxSocial::cManager != nullptr && zoxSocial::cManager->AchievementsDisabled()) {
		auto yes = [] {
			zoxGame::cCheatManager->TurnOffAllCheats();
			StartSelectedLevel();
		};
		auto no = [] { StartSelectedLevel(); };
		zoxGame::cMenuManager->Confirm(
			"$cheats_active_prompt", new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no), false);
		return;
	}
	StartSelectedLevel();
}

// ---------------------------------------------------------------------------
// Intermission

zoxUIIntermissionInstance::zoxUIIntermissionInstance() {
	// Continue decides what follows the level, and backing out would skip that decision.
	m_bAllowBack = false;
}

// Full marks in one of kills, secrets or gold are enough, but a total of zero earns nothing: 20 of
// 20 kills count, 0 of 0 secrets do not. The answer is a cheat number, or -1 if nothing was earned
// or no cheat is left. Nothing is unlocked here, so the same cheat comes up again until it is.
int32_t zoxUIIntermissionInstance::RewardCheat(int32_t kills, int32_t enemies, int32_t secretsFound,
	int32_t secretsTotal, int32_t goldCollected, int32_t goldTotal) {
	const bool earned = (kills >= enemies && enemies != 0) || (secretsFound >= secretsTotal && secretsTotal != 0) ||
		(goldCollected >= goldTotal && goldTotal != 0);
	if (!earned) {
		return -1;
	}
	const zoxCheatManager* cheats = zoxGame::cCheatManager;
	// The table's order is the order of the rewards. Cheats already unlocked and those without a
	// code are passed over.
	for (const int32_t cheat : cheatForIndex) {
		const auto which = static_cast<zoxCheatManager::cheat_e>(cheat);
		if (!cheats->IsUnlocked(which) && cheats->GetCheatCode(which) != nullptr) {
			return cheat;
		}
	}
	return -1;
}

void zoxUIIntermissionInstance::CreateWindow() {
	const intermissionInfo_s& record = zoxGame::Session().intermission;
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	// The record holds the level's folder name; the player knows it by the
	// name its mission text gives.
	zoxStr shownName = record.levelName;
	// Without a level name there is no mission text to look up, and the title ends after the dash.
	if (!record.levelName.IsEmpty()) {
		shownName = GetSPLevelName(
			zoxFilePath(zoxStr(zoxStr::Format("levels/%s/%s", record.levelName.c_str(), record.levelName.c_str()))));
	}
	const zoxStr title = zoxStr::Format("%s - %s", LevelText("$LT_MENU_LevelStats").c_str(), shownName.c_str());
	AddTitle(column, title.c_str());
	AG_SeparatorNewHoriz(column);

	ag_box* stats = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(stats, STAT_SPACING);
	// Kept for FitStats, which measures the column and changes the spacing of the rows.
	m_pColumn = column;
	m_pStats = stats;
	AG_BoxSetVertAlign(stats, AG_BOX_CENTER);
	AddLevelStat(*this, stats, "$EX_LT_CompletionTime",
		zoxStr(zoxStr::Format("%02d:%02d:%02d", record.hours, record.minutes, record.seconds)).c_str(), 1.0f, STATS_COLOUR);
	AddLevelStat(*this, stats, "$EX_LT_EnemiesKilled", zoxStr(zoxStr::Format("%i / %i", record.kills, record.enemies)).c_str(),
		1.0f, STATS_COLOUR);
	AddLevelStat(*this, stats, "$EX_LT_SecretsFound",
		zoxStr(zoxStr::Format("%i / %i", record.secretsFound, record.secretsTotal)).c_str(), 1.0f, STATS_COLOUR);
	AddLevelStat(*this, stats, "$EX_LT_GoldFound",
		zoxStr(zoxStr::Format("%i / %i", record.goldCollected, record.goldTotal)).c_str(), 1.0f, STATS_COLOUR);
	AddLevelStat(*this, stats, "$EX_LT_CrystalsFoundNew",
		zoxStr(zoxStr::Format("%i / %i", record.crystalsFound, record.crystalsTotal)).c_str(), 1.0f, STATS_COLOUR);
	// One row serves all the unlocked levels: it starts with the first name, and Tick puts the
	// others in its place in turn. Without any the label stays null and Tick skips it.
	if (record.unlockedLevels.Length() > 0) {
		m_unlocked = record.unlockedLevels;
		m_unlockIndex = 0;
		m_unlockTimer = UNLOCK_TICKS;
		m_pUnlockLabel =
			AddLevelStat(*this, stats, "$EX_LT_LevelUnlocked", m_unlocked[0].c_str(), 1.0f, STATS_COLOUR);
	}
	const int32_t cheat = RewardCheat(record.kills, record.enemies, record.secretsFound, record.secretsTotal,
		record.goldCollected, record.goldTotal);
	if (cheat >= 0) {
		const char* code = zoxGame::cCheatManager->GetCheatCode(static_cast<zoxCheatManager::cheat_e>(cheat));
		// The label is kept so that Tick can run its colour through the hues.
		m_pCheatLabel = AddLevelStat(*this, stats, "$cheat_found", code, 1.0f, STATS_COLOUR);
	}

	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->DPrintf("Intermission of %s: time %02d:%02d:%02d, kills %i / %i\n", record.levelName.c_str(),
			record.hours, record.minutes, record.seconds, record.kills, record.enemies);
	}
	ag_box* entries = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	AddNavigators(entries, g_IntermissionNavigator, 1, 1, 1.0f);
	// The column fills the window's client area.
	FitStats(AG_WindowClientRect(m_pWindow).h);
	AG_WindowShow(m_pWindow);
}

// Called with the window's client height before the window is shown, and from Tick with the
// column's real height if that differs.
void zoxUIIntermissionInstance::FitStats(int height) {
	m_fittedHeight = height;
	// Room for every row at the full spacing, or the spacing that leaves
	// room for Continue: a level first finished adds its unlock row and a
	// reward row, and a small window cut Continue off under them.
	AG_BoxSetSpacing(m_pStats, STAT_SPACING);
	ag_size_req wanted{};
	// Measured at the full spacing set just above, so an earlier, tighter fit does not count and
	// the rows can spread out again.
	AG_WidgetSizeReq(m_pColumn, &wanted);
	int rows = 0;
	for (ag_object* child = m_pStats->wid.obj.firstChild; child != nullptr; child = child->next) {
		// Only widgets take up a row; other child objects are not counted.
		rows += AG_ObjectIsWidget(child) ? 1 : 0;
	}
	const int excess = wanted.h - height;
	int spacing = STAT_SPACING;
	if (excess > 0 && rows > 1) {
		// Spreads the excess over the gaps, one fewer than the rows, and rounds up so that enough
		// is saved. With 7 rows and 50 pixels too many, (50 + 5) / 6 is 9, and the 6 gaps give
		// back 54.
		spacing -= (excess + rows - 2) / (rows - 1);
		// Spacing cannot go below zero, so in a very small window the rows may still not fit.
		spacing = spacing > 0 ? spacing : 0;
	}
	AG_BoxSetSpacing(m_pStats, spacing);
	// Makes the new spacing take effect in the window's layout.
	AG_WidgetUpdate(m_pWindow);
}

void zoxUIIntermissionInstance::Tick() {
	// The window's layout settles after the screen is built.
	if (m_pColumn != nullptr && m_pColumn->wid.h > 0 && m_pColumn->wid.h != m_laidOutHeight) {
		m_laidOutHeight = m_pColumn->wid.h;
		// The first height seen often needs no work if it equals the one CreateWindow fitted to;
		// it is remembered either way, so this block runs again only when the height changes.
		if (m_laidOutHeight != m_fittedHeight) {
			FitStats(m_laidOutHeight);
		}
		if (zoxPlatform::cApp != nullptr) {
			// With developer 1, for tests to follow the layout.
			zoxPlatform::cApp->DPrintf("Intermission rows %i pixels apart in a column %i high\n", m_pStats->spacing,
				m_laidOutHeight);
		}
	}
	if (m_pCheatLabel != nullptr) {
		float hue = 0.0f;
		float saturation = 0.0f;
		float value = 0.0f;
		// The hue is read back from the label's current colour, so no separate counter is kept.
		// This needs a colour with some saturation, as STATS_COLOUR has; a plain grey would look
		// the same at any hue.
		m_pCheatLabel->color.RGBToHSV(hue, saturation, value);
		hue += HUE_STEP;
		// Hue runs from 0 to 1 and starts over at 0.
		if (hue > 1.0f) {
			hue = 0.0f;
		}
		m_pCheatLabel->color.HSVToRGB(hue, saturation, value);
	}
	if (m_unlocked.Length() == 0 || m_pUnlockLabel == nullptr || m_unlockTimer <= 0.0f) {
		return;
	}
	// Counts ticks, not seconds.
	m_unlockTimer -= 1.0f;
	if (m_unlockTimer <= 0.0f) {
		m_unlockTimer = UNLOCK_TICKS;
		// Wraps after the last name, so three levels show as 0, 1, 2, 0. A single one is just set
		// again.
		m_unlockIndex = (m_unlockIndex + 1) % m_unlocked.Length();
		AG_ZoxLabelSetText(m_pUnlockLabel, m_unlocked[m_unlockIndex].c_str());
	}
}

void OnContinueSelect(zoxUIMenuInstance*) {
	// Despite its name this is the level the intermission belongs to; the one after it is looked
	// up below.
	const int32_t next = zoxGame::Session().intermission.level;
	const mapInfo_t* level = zoxMorvaneGame::GetSinglePlayerLevelInfo(next);
	// A closing demo comes before everything else, and the choice of a next level is not made here
	// in that case.
	if (level != nullptr && !level->endSplashDemo.IsEmpty()) {
		zoxMorvaneGame::Demo()->StartSplashDemo(level->endSplashDemo.c_str());
		zoxGame::cMenuManager->Clear();
		return;
	}
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	const int32_t following = profile->GetRequiredLevelOfCurrentLevel(next);
	const mapInfo_t* unlocked = zoxMorvaneGame::GetSinglePlayerLevelInfo(following);
	// The next level has to exist, have a definition and be unlocked before its briefing is
	// opened.
	if (following >= 0 && unlocked != nullptr && profile->IsLevelUnlocked(following)) {
		// The briefing reads this as it is built, so it is set before the push.
		zoxGame::Session().pendingLevel = zoxUILevelSelectInstance::LevelPath(*unlocked);
		zoxGame::cMenuManager->Clear();
		// Under the briefing the level select, as when the level is chosen
		// there: backing out of the briefing leads to the list, not the title.
		zoxGame::cMenuManager->PushMenu("zoxUILevelSelectInstance");
		zoxGame::cMenuManager->PushMenu("zoxUILevelDescriptionInstance");
		return;
	}
	zoxGame::cMenuManager->Clear();
	// No level follows this one: the campaign is over, and the credits say
	// so before the title screen comes back.
	zoxGameLocal* game = zoxGame::cLocal;
	// Either there is no next level or it has no definition. Without a local game to show the
	// credits, the level list opens instead.
	if ((following < 0 || unlocked == nullptr) && game != nullptr) {
		game->SetPendingGameState(GAMESTATE_CREDITS);
		return;
	}
	// The usual way here is a next level that is still locked. If crystals open it, the list shows
	// how many are needed.
	zoxGame::cMenuManager->PushMenu("zoxUILevelSelectInstance");
}
