#pragma once
// The game's definition tables (skins, splash demos, weapons, level lists)
// filled from texts for a test, read as at game start through an in-memory
// pack that is installed only while they are read.
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/MemoryPakFiles.h"

#include <initializer_list>
#include <utility>

namespace DefinitionTexts {

inline void Clear() {
	g_cSkins.Clear();
	g_cSplashDefs.Clear();
	g_cPrimWeaponInfo.Clear();
	g_cSecondaryWeaponInfo.Clear();
	g_cMapInfo.Clear();
}

// Empties every table the game's start fills from its pack, the
// translations too.
inline void ClearEveryTable() {
	g_cAnimSeqs.Clear();
	g_cBikeCompDefs.Clear();
	g_cBikeMods.Clear();
	g_cDoorSfxInfo.Clear();
	g_cEnemyGuns.Clear();
	g_cEnemyInfos.Clear();
	g_cFirePosDefs.Clear();
	g_cMapInfo.Clear();
	g_cPickupInfo.Clear();
	g_cSkins.Clear();
	g_cPrimWeaponInfo.Clear();
	g_cSecondaryWeaponInfo.Clear();
	g_cSplashDefs.Clear();
	g_cSpotFXInfos.Clear();
	static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->Clear();
}

// Replaces every table above with what the files hold (path, text).
inline void Load(std::initializer_list<std::pair<const char*, const char*>> texts) {
	Clear();
	MemoryPakFiles files;
	for (const auto& text : texts) {
		files.Set(text.first, text.second);
	}
	g_cSkins.OnGameStart();
	g_cSplashDefs.OnGameStart();
	g_cPrimWeaponInfo.OnGameStart();
	g_cSecondaryWeaponInfo.OnGameStart();
	g_cMapInfo.OnGameStart();
}

// Replaces only the primary weapons and their ammunition pools, leaving the
// other tables (a test's bike skins among them) as they are.
inline void LoadPrimaryWeapons(const char* weapons, const char* ammo) {
	g_cPrimWeaponInfo.Clear();
	MemoryPakFiles files;
	files.Set("defs/primaryWeaponInfo.txt", weapons);
	files.Set("defs/primaryAmmoInfo.txt", ammo);
	g_cPrimWeaponInfo.OnGameStart();
}

// Replaces both weapon tables (the primaries' ammunition pools with them),
// leaving the bike skins a spawned bike points into.
inline void LoadWeapons(const char* ammo, const char* primaries, const char* secondaries) {
	g_cPrimWeaponInfo.Clear();
	g_cSecondaryWeaponInfo.Clear();
	MemoryPakFiles files;
	files.Set("defs/primaryAmmoInfo.txt", ammo);
	files.Set("defs/primaryWeaponInfo.txt", primaries);
	files.Set("defs/secondaryWeaponInfo.txt", secondaries);
	g_cPrimWeaponInfo.OnGameStart();
	g_cSecondaryWeaponInfo.OnGameStart();
}

}
