// Settings the game module's helpers and cheats read, owned by parts not
// built yet (difficulty and skin choice, the server's rules and level).
// Registered here with their defaults until their owners register them; the
// helpers look them up by name.
#include "core/zoxCvar.h"

namespace {

zoxCvar g_difficulty("g_difficulty", CVF_INT | CVF_CONFIG, "1", 0.0f, 3.0f, "Difficulty level");
zoxCvar g_playerSkin("g_playerSkin", CVF_STRING | CVF_CONFIG, "", "The player's skin");
zoxCvar sv_gamemode("sv_gamemode", CVF_INT, "0", 0.0f, 6.0f, "Rules of the next network game");
zoxCvar sv_map("sv_map", CVF_STRING, "", "Level of the next network game");

}
