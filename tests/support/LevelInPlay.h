#pragma once
// A level in play as the running game has it, for tests that enter one:
// the ticks a play loop only counts after its Start (or a saved game's
// PostLoad), and the level's chunk hooks on the save manager.
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxSaveManager.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/gameState/zoxPlayLoop.h"

#include <cstdint>

// Runs the play loop's counting ticks: the next tick updates the objects,
// the rules and the level.
inline void TickPastCountingTicks(zoxGameLocal& game) {
	for (int32_t tick = 0; tick < zoxPlayLoop::FIRST_UPDATE_TICK; ++tick) {
		game.Tick();
	}
}

// The game's level chunk hooks, registered as OnGameInit registers them, for
// the scope's lifetime: leaving the play loop drops the level, and a save
// brings it back only through them.
class ScopedLevelChunkHooks {
public:
	ScopedLevelChunkHooks() {
		Unregister();
		zoxDelegate& saves = zoxSaveManager::Delegate();
		saves.Register(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnSave);
		saves.Register(zoxSaveEvents::OnLoad, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnLoad);
	}
	~ScopedLevelChunkHooks() { Unregister(); }
	ScopedLevelChunkHooks(const ScopedLevelChunkHooks&) = delete;
	ScopedLevelChunkHooks& operator=(const ScopedLevelChunkHooks&) = delete;

private:
	static void Unregister() {
		zoxDelegate& saves = zoxSaveManager::Delegate();
		saves.UnregisterDelegate(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal);
		saves.UnregisterDelegate(zoxSaveEvents::OnLoad, &g_cMorvaneGameLocal);
	}
};
