#include "game/framework/zoxGameLocal.h"

#include "core/zoxInputAction.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxDefinitionTable.h"

zoxRTTI* zoxGameLocal::gameStateObjects[GAMESTATE_COUNT] = {};
zoxRTTI* zoxGameLocal::gameModeObjects[GAMEMODE_COUNT] = {};

zoxDelegate& zoxGameLocal::Delegate() {
	// Made on first use: game services register as their objects are made.
	// The definition tables subscribe as it is made, so they come first.
	static zoxDelegate* events = [] {
		zoxDelegate* made = new zoxDelegate();
		zoxDefinitions::RegisterTables(*made);
		return made;
	}();
	return *events;
}

bool zoxGameLocal::NullGameInput(inputEvent_s*) {
	zox::cActions->ZeroActions();
	return false;
}
