// The definition tables' global instances, and the one call that subscribes
// them to "OnGameStart" in load order. The game's registry makes that call
// when it is created, before any other subscriber can register, so every
// table is filled before the translations, menus or the module's own start
// read them. Within the primary weapons the ammunition loads before the
// weapons that point at it.
#include "framework/zoxDelegate.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"

zoxAnimSeqDefinition g_cAnimSeqs;
zoxBikeComputerDefinition g_cBikeCompDefs;
zoxBikeModDefinition g_cBikeMods;
zoxDoorSfxInfoDefinition g_cDoorSfxInfo;
zoxEnemyGunDefinition g_cEnemyGuns;
zoxEnemyInfoDefinition g_cEnemyInfos;
zoxFirePositionDefinition g_cFirePosDefs;
zoxMapInfoDefinition g_cMapInfo;
zoxPickupInfoDefinition g_cPickupInfo;
zoxMorvanePlayerSkinDefinition g_cSkins;
zoxPrimaryWeaponDefinition g_cPrimWeaponInfo;
zoxSecondaryWeaponDefinition g_cSecondaryWeaponInfo;
zoxSplashInfoDefinition g_cSplashDefs;
zoxMorvaneSpotFXInfoDefinition g_cSpotFXInfos;

void zoxDefinitions::RegisterTables(zoxDelegate& game) {
	game.Register(zoxGameEvents::OnGameStart, &g_cAnimSeqs, &zoxAnimSeqDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cBikeCompDefs, &zoxBikeComputerDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cBikeMods, &zoxBikeModDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cDoorSfxInfo, &zoxDoorSfxInfoDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cEnemyGuns, &zoxEnemyGunDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cEnemyInfos, &zoxEnemyInfoDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cFirePosDefs, &zoxFirePositionDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cMapInfo, &zoxMapInfoDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cPickupInfo, &zoxPickupInfoDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cSkins, &zoxMorvanePlayerSkinDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cPrimWeaponInfo, &zoxPrimaryWeaponDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cSecondaryWeaponInfo, &zoxSecondaryWeaponDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cSplashDefs, &zoxSplashInfoDefinition::OnGameStart);
	game.Register(zoxGameEvents::OnGameStart, &g_cSpotFXInfos, &zoxMorvaneSpotFXInfoDefinition::OnGameStart);
	// The enemies' names of guns and animation sets, once both tables are read.
	game.Register(zoxGameEvents::OnGameStart, &g_cEnemyInfos, &zoxEnemyInfoDefinition::CheckNames);
}
