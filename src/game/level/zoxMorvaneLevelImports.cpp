// What the framework below asks of the level, filled in before main (the
// save's part is with the level's save).
#include "game/framework/zoxGameImports.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"

namespace {

void PrecacheMissionTexts() {
	zoxMorvaneMissionTextMgr::cMgr.PrecacheLevels();
}

void EndLoadedLevel() {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->m_cTriggerMgr.SetLevelEnd();
	}
}

const char* LevelFileName() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level != nullptr ? level->m_levelName.c_str() : nullptr;
}

const char* LevelMissionName() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level != nullptr ? level->m_missionName.c_str() : "";
}

[[maybe_unused]] bool s_levelImportsInstalled = (zoxGame::g_imports.precacheMissionTexts = &PrecacheMissionTexts,
	zoxGame::g_imports.endLevel = &EndLoadedLevel, zoxGame::g_imports.levelName = &LevelFileName,
	zoxGame::g_imports.missionName = &LevelMissionName, true);

}
