// The least form of the cheats until they exist: no cheat is ever unlocked,
// so there is nothing to store.
#include "game/zoxCheatManager.h"

void zoxCheatManager::Shutdown() {}
