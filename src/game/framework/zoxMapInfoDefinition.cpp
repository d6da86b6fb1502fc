/*
 * Builds the table of levels and answers lookups in it. OnGameStart reads the single-player and
 * multiplayer blocks into their managers, then merges both by number into m_levels, which the
 * lookups and lists read. A lookup by number goes straight to m_levels, while one by name first
 * searches a manager's blocks for the number. The zoxMorvaneGame methods are thin entries to the
 * shared g_cMapInfo and rely on OnGameStart having run.
 */
#include "game/framework/zoxMapInfoDefinition.h"

#include "framework/zoxArray.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"

zoxMapInfoDefinition::zoxMapInfoDefinition() = default;

void zoxMapInfoDefinition::Clear() {
	m_levels.Empty();
	m_singlePlayer.definitions.Empty();
	m_multiPlayer.definitions.Empty();
}

void zoxMapInfoDefinition::OnGameStart() {
	m_singlePlayer.definitions.Empty();
	m_multiPlayer.definitions.Empty();
	m_singlePlayer.LoadDefinitions("SP_Level", zoxDefinitions::FOLDER);
	m_multiPlayer.LoadDefinitions("MP_Level", zoxDefinitions::FOLDER);
	for (const auto& node : m_singlePlayer.definitions) {
		// The record is made before its blocks are looked at, so a number whose blocks all lack a
		// valid dict still counts as a level in the lists.
		mapInfo_t& level = m_levels.FindAdd(node.m_key);
		for (const indexedDefEntry_s& entry : node.m_value) {
			if (!entry.dict.IsValid()) {
				continue;
			}
			const zoxDict& block = *entry.dict;
			block.GetString("filename", level.filename);
			block.GetString("endSplashDemo", level.endSplashDemo);
			block.GetInt("musictrack", level.musictrack, 0u);
			block.GetInt("requiredMapCompletion", level.requiredMapCompletion, -1);
			block.GetInt("minCrystals", level.minCrystals, -1);
			block.GetBool("bUnlocked", level.bUnlocked, false);
			level.number = node.m_key;
		}
	}
	for (const auto& node : m_multiPlayer.definitions) {
		mapInfo_t& level = m_levels.FindAdd(node.m_key);
		for (const indexedDefEntry_s& entry : node.m_value) {
			if (!entry.dict.IsValid()) {
				continue;
			}
			// The other fields are not touched here: a purely multiplayer level keeps the struct's
			// requiredMapCompletion of 0, not the -1 that single-player blocks default to.
			entry.dict->GetString("filename", level.filename);
			entry.dict->GetInt("musictrack", level.musictrack, 0u);
			level.number = node.m_key;
		}
	}
	// Comes last because the preload needs both kinds merged.
	zoxMorvaneMissionTextMgr::cMgr.PrecacheLevels();
}

// The block only supplies the number; the answer is the merged record, whose filename can differ
// from name when another block shares that number.
mapInfo_t* zoxMapInfoDefinition::FindByName(const zoxIndexedDefManager& manager, const char* name) {
	if (!name) {
		return nullptr;
	}
	for (const auto& node : manager.definitions) {
		for (const indexedDefEntry_s& entry : node.m_value) {
			zoxStr filename;
			if (entry.dict.IsValid() && entry.dict->GetString("filename", filename) &&
				!zoxStr::Compare(filename.c_str(), name)) {
				return m_levels.Find(node.m_key);
			}
		}
	}
	return nullptr;
}

// Adds to out without emptying it. With levels 0, 1, 2 and 4, a start at 0 appends three records
// and stops at the missing 3.
void zoxMapInfoDefinition::AppendList(int32_t first, zoxArray<mapInfo_t*>& out) {
	for (int32_t number = first;; ++number) {
		mapInfo_t* level = m_levels.Find(number);
		if (!level) {
			return;
		}
		out.Add(level);
	}
}

zoxMapInfoDefinition* zoxMorvaneGame::GetSPMapDefs() {
	return &g_cMapInfo;
}

zoxIndexedDefManager* zoxMorvaneGame::GetMPMapDefs() {
	return &g_cMapInfo.m_multiPlayer;
}

// Both kinds share one map, so number 200 finds a multiplayer record here too.
mapInfo_t* zoxMorvaneGame::GetSinglePlayerLevelInfo(int32_t number) {
	return g_cMapInfo.m_levels.Find(number);
}

mapInfo_t* zoxMorvaneGame::GetMultiPlayerLevelInfo(int32_t number) {
	return g_cMapInfo.m_levels.Find(number);
}

mapInfo_t* zoxMorvaneGame::GetSinglePlayerLevelInfo(const char* name) {
	return g_cMapInfo.FindByName(g_cMapInfo.m_singlePlayer, name);
}

mapInfo_t* zoxMorvaneGame::GetMultiPlayerLevelInfo(const char* name) {
	return g_cMapInfo.FindByName(g_cMapInfo.m_multiPlayer, name);
}

// A name used by both kinds gives the single-player level.
mapInfo_t* zoxMorvaneGame::GetLevelInfo(const char* name) {
	mapInfo_t* level = GetSinglePlayerLevelInfo(name);
	return level ? level : GetMultiPlayerLevelInfo(name);
}

void zoxMorvaneGame::GetSinglePlayerLevelList(zoxArray<mapInfo_t*>& out) {
	g_cMapInfo.AppendList(zoxMapInfoDefinition::FIRST_SINGLE_PLAYER, out);
}

void zoxMorvaneGame::GetMultiPlayerLevelList(zoxArray<mapInfo_t*>& out) {
	g_cMapInfo.AppendList(zoxMapInfoDefinition::FIRST_MULTI_PLAYER, out);
}
