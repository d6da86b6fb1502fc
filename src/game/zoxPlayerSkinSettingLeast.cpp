// The player's skin choice, owned by the settings menus that are not built
// yet. Registered here with its default until they register it; the cheats
// read it by name.
#include "core/zoxCvar.h"

namespace {

zoxCvar g_playerSkin("g_playerSkin", CVF_STRING | CVF_CONFIG, "", "The player's skin");

}
