// The definition tables' global instances, in load order. They are built
// before every other static object of the game (init_priority, after the
// tagged heaps), so their "OnGameStart" callbacks come first in the chain
// and every table is filled before the translations, menus or the module's
// own start read them. Within the primary weapons the ammunition loads
// before the weapons that point at it.
#include "game/zoxBikeDefinitions.h"
#include "game/zoxEnemyInfoDefinition.h"
#include "game/zoxMapInfoDefinition.h"
#include "game/zoxPickupDefinitions.h"
#include "game/zoxWeaponDefinitions.h"

#define ZOX_DEFINITION_TABLE __attribute__((init_priority(2000)))

ZOX_DEFINITION_TABLE zoxAnimSeqDefinition g_cAnimSeqs;
ZOX_DEFINITION_TABLE zoxBikeComputerDefinition g_cBikeCompDefs;
ZOX_DEFINITION_TABLE zoxBikeModDefinition g_cBikeMods;
ZOX_DEFINITION_TABLE zoxDoorSfxInfoDefinition g_cDoorSfxInfo;
ZOX_DEFINITION_TABLE zoxEnemyGunDefinition g_cEnemyGuns;
ZOX_DEFINITION_TABLE zoxEnemyInfoDefinition g_cEnemyInfos;
ZOX_DEFINITION_TABLE zoxFirePositionDefinition g_cFirePosDefs;
ZOX_DEFINITION_TABLE zoxMapInfoDefinition g_cMapInfo;
ZOX_DEFINITION_TABLE zoxPickupInfoDefinition g_cPickupInfo;
ZOX_DEFINITION_TABLE zoxMorvanePlayerSkinDefinition g_cSkins;
ZOX_DEFINITION_TABLE zoxPrimaryWeaponDefinition g_cPrimWeaponInfo;
ZOX_DEFINITION_TABLE zoxSecondaryWeaponDefinition g_cSecondaryWeaponInfo;
ZOX_DEFINITION_TABLE zoxSplashInfoDefinition g_cSplashDefs;
ZOX_DEFINITION_TABLE zoxMorvaneSpotFXInfoDefinition g_cSpotFXInfos;
