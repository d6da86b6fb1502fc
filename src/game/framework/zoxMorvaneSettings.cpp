// The game's settings that the world and the rule sets read, defined with
// them rather than with the start-up object above them, so that what a
// library names is in it or below it.
#include "core/zoxCvar.h"

zoxCvar g_voicevolume("g_voicevolume", CVF_FLOAT | CVF_CONFIG, "1", 0.0f, 1.0f, "Biker voice volume");
zoxCvar g_alwaysShowItemText("g_alwaysShowItemText", CVF_BOOL | CVF_CONFIG, "1",
	"Always display item pickup messages");
zoxCvar sv_keepPowerupDropTimers("sv_keepPowerupDropTimers", CVF_BOOL | CVF_SERVER, "1",
	"Dropped powerups are worth the amount of time remaining when dropped");
zoxCvar sv_randomizePickups("sv_randomizePickups", CVF_BOOL | CVF_SERVER, "0",
	"Pickups positions are randomized in multiplayer games");
zoxCvar sv_canDropGoldenPowerCells("sv_canDropGoldenPowerCells", CVF_BOOL | CVF_SERVER, "1",
	"Players can drop golden power cells in multiplayer games");
zoxCvar sv_pointlimit("sv_pointlimit", CVF_INT | CVF_SERVER, "20", "Multiplayer point limit");
zoxCvar sv_timelimit("sv_timelimit", CVF_INT | CVF_SERVER, "600", "Multiplayer time limit");
zoxCvar sv_needflagathome("sv_needflagathome", CVF_BOOL | CVF_SERVER, "1", "CTF needs team flag at home to score");
