// The least forms of the level's entity readers, until their own parts
// land: they read nothing, except the trigger file.
#include "game/level/zoxMorvaneLevel.h"

void zoxMorvaneLevelReaders::LoadTriggerAreas(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadTriggers(zoxMorvaneLevel& level, const zoxStr& path) {
	// The answer is not needed: a level runs with what its file gave.
	level.m_cTriggerMgr.LoadTriggers(path);
}
void zoxMorvaneLevelReaders::LoadText(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadMsgInfo(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadWater(zoxMorvaneLevel&, const zoxStr&, bool) {}
void zoxMorvaneLevelReaders::LoadTeleporters(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadExternalForce(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadPickups(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadRTLights(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadGoals(zoxMorvaneLevel&, const zoxStr&) {}
