// The loaded level as the framework asks for it.
#include "game/level/zoxMorvaneLoadedLevel.h"

#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"

const char* zoxMorvaneLoadedLevel::FileName() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The pointer is into the level's own string, so a caller that needs the name beyond the
	// level's life or a change of its name must copy it.
	return level != nullptr ? level->m_levelName.c_str() : nullptr;
}

const char* zoxMorvaneLoadedLevel::MissionName() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level != nullptr ? level->m_missionName.c_str() : "";
}

void zoxMorvaneLoadedLevel::End() {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->m_cTriggerMgr.SetLevelEnd();
	}
}
