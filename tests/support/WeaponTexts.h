#pragma once
// The weapon tables (ammunition pools, primary and secondary weapons) filled
// from texts for a test, read as at game start through an in-memory pack.
// Players size their weapon slots from the tables in Reset: reset them after
// a load, and again after clearing, so no slot points at a freed definition.
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/MemoryPakFiles.h"

namespace WeaponTexts {

inline void Clear() {
	g_cPrimWeaponInfo.Clear();
	g_cSecondaryWeaponInfo.Clear();
}

inline void Load(const char* ammo, const char* primaries, const char* secondaries) {
	Clear();
	MemoryPakFiles files;
	files.Set("defs/primaryAmmoInfo.txt", ammo);
	files.Set("defs/primaryWeaponInfo.txt", primaries);
	files.Set("defs/secondaryWeaponInfo.txt", secondaries);
	g_cPrimWeaponInfo.OnGameStart();
	g_cSecondaryWeaponInfo.OnGameStart();
}

}
