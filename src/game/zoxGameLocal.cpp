#include "game/zoxGameLocal.h"

#include "core/zoxInputAction.h"
#include "framework/zoxDelegate.h"

zoxRTTI* zoxGameLocal::gameStateObjects[GAMESTATE_COUNT] = {};
zoxRTTI* zoxGameLocal::gameModeObjects[GAMEMODE_COUNT] = {};

zoxDelegate& zoxGameLocal::Delegate() {
	// Made on first use: game services register from static constructors.
	static zoxDelegate* events = new zoxDelegate();
	return *events;
}

bool zoxGameLocal::NullGameInput(inputEvent_s*) {
	zox::cActions->ZeroActions();
	return false;
}
