// The definition tables' global instances, in load order. They are built
// before every other static object of the game (init_priority, after the
// tagged heaps), so their "OnGameStart" callbacks come first in the chain
// and every table is filled before the translations, menus or the module's
// own start read them. Tables are added here in their place in the order.
#include "game/zoxEnemyInfoDefinition.h"

#define ZOX_DEFINITION_TABLE __attribute__((init_priority(2000)))

ZOX_DEFINITION_TABLE zoxEnemyInfoDefinition g_cEnemyInfos;
