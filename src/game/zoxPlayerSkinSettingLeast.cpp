// The player's skin choice, owned by the settings menus that are not built
// yet. Registered here with its default until they register it; the cheats
// read it by name, the bike's spawn through its owner.
#include "core/zoxCvar.h"

zoxCvar g_playerSkin("g_playerSkin", CVF_STRING | CVF_CONFIG, "Skin_Didizorid", "Player character definition to use");
