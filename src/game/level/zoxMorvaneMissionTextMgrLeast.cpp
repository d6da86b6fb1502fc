// The least form of the mission texts until levels load: the name is the
// level's file name, the description empty; a level without files is noted.
#include "game/level/zoxMorvaneMissionTextMgr.h"

#include "core/zoxPakFile.h"
#include "framework/zoxArray.h"
#include "game/zoxMapInfoDefinition.h"
#include "game/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

namespace {

zoxMorvaneMissionTextMgr s_missionText;

}

zoxMorvaneMissionTextMgr* zoxGame::cMissionText = &s_missionText;

void zoxMorvaneMissionTextMgr::PrecacheLevels() {
	zoxArray<mapInfo_t*> levels;
	zoxMorvaneGame::GetSinglePlayerLevelList(levels);
	zoxMorvaneGame::GetMultiPlayerLevelList(levels);
	for (const mapInfo_t* level : levels) {
		LoadMissionText(level);
	}
}

const missionText_s* zoxMorvaneMissionTextMgr::LoadMissionText(const mapInfo_t* level) {
	if (!level) {
		return nullptr;
	}
	const char* name = level->filename.c_str();
	if (missionText_s* cached = m_texts.Find(name)) {
		return cached;
	}
	missionText_s& text = m_texts.FindAdd(name);
	text.name = level->filename;
	// The level's geometry is the first of its files to load.
	const char* geometry = zoxStr::Format("levels/%s/%s.mxv", name, name);
	text.bPresent = zox::cPakFiles && zox::cPakFiles->FileExists(geometry);
	if (!text.bPresent && zoxPlatform::cApp) {
		zoxPlatform::cApp->DPrintf("zoxMorvaneMissionTextMgr: level %i \"%s\" has no %s in the data\n", level->number,
			name, geometry);
	}
	return &text;
}
