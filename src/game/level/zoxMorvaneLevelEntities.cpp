// The trigger file's reader entry, called by name in the loading order.
#include "game/level/zoxMorvaneLevel.h"

#include "game/framework/zoxGameLocal.h"
#include "network/zoxNetwork.h"

void zoxMorvaneLevelReaders::LoadTriggers(zoxMorvaneLevel& level, const zoxStr& path) {
	// The answer is not needed: a level runs with what its file gave.
	level.m_cTriggerMgr.LoadTriggers(path);
}
