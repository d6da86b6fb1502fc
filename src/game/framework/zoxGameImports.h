#pragma once
/*
  gameImports_s: what the framework runs of the parts above it (the level,
  the trails, the HUD, the players), on one page. The framework may not
  include them, so each part fills its own fields at static start-up, before
  main (programs link the game's libraries whole); a test checks that the
  game leaves none empty. A field left empty is skipped: that part is not
  in the program.

  Threads: filled before main; read on the game thread.
*/
#include "game/framework/zoxMorvaneGame.h"

#include <cstdint>

struct effectsSession_s;
struct inputEvent_s;
class zoxMorvaneLevel;
class zoxMorvaneObjectLevel;
class zoxMorvaneRider;
struct particlesSession_s;
struct playerSession_s;
struct sceneSession_s;
struct titleSession_s;

struct gameImports_s {
	// The level: every level's mission text read ahead once the level
	// definitions are read, and the loaded level's logic told the level ends
	// (a demo's end; nothing without a level).
	void (*precacheMissionTexts)() = nullptr;
	void (*endLevel)() = nullptr;
	// The loaded level's file name and mission name (maybe ""); the name is
	// null without a level.
	const char* (*levelName)() = nullptr;
	const char* (*missionName)() = nullptr;
	// What the objects' base asks of the loaded level (zoxMorvaneObjectLevel.h).
	zoxMorvaneObjectLevel* objectLevel = nullptr;
	// The trails let go of their pools as the game stops.
	void (*shutdownTrails)() = nullptr;
	// The players' HUD: set up as the game starts, offered input before the
	// players (true: taken), emptied as the game stops.
	void (*initHud)() = nullptr;
	bool (*hudInput)(inputEvent_s* event) = nullptr;
	void (*resetHud)() = nullptr;
	// The players: a new player record, which the instance then owns (it
	// asks for its sixteen the first time it needs one), a rider's line at
	// the listener (a cheat's), every player's pickup counters sized for the
	// pickup numbers below count, and the skin local client 0's player rides.
	zoxMorvaneRider* (*makeRider)() = nullptr;
	void (*playStaticVoice)(const char* voice, zoxMorvaneGame::bikerSpeechFX_e line) = nullptr;
	void (*resizePickupCounters)(int32_t count) = nullptr;
	const char* (*clientSkin)() = nullptr;
	// The session's parts of the layers above (sessionDeleter_s): each
	// layer deletes its own, the one that knows the type. A part is only
	// there when its layer made it, so its layer filled the field.
	void (*deleteLevel)(zoxMorvaneLevel* level) = nullptr;
	void (*deleteEffectsSession)(effectsSession_s* part) = nullptr;
	void (*deleteParticlesSession)(particlesSession_s* part) = nullptr;
	void (*deletePlayerSession)(playerSession_s* part) = nullptr;
	void (*deleteSceneSession)(sceneSession_s* part) = nullptr;
	void (*deleteTitleSession)(titleSession_s* part) = nullptr;
	// The services of zoxMorvaneGame that the layers above define and those
	// below them call: the sound shaders (effects), the scenery kinds'
	// readers (scenery), lens flares and laser beams (effects), the bike
	// computer, the incoming-missile warning, shockwaves and the HUD's top
	// messages, by key or by number (players).
	zoxMorvaneSFX& (*sfx)() = nullptr;
	zoxMorvaneBGObjectTypeBase* (*bgObjectType)(int kind) = nullptr;
	zoxMorvaneLensFlare* (*lensFlare)(const zoxStr& name) = nullptr;
	zoxMorvaneLaser* (*spawnLaser)(zoxMorvaneObject* object, zoxParticle* particle, const sprite_s* sprite) = nullptr;
	zoxMorvaneBikeComp& (*bikeComp)() = nullptr;
	zoxMorvaneIncomingBeep* (*incomingBeep)() = nullptr;
	void (*shockwaveDamage)(const zoxVec3& point, float radius, zoxGameObject* source, float damage, unsigned group,
		unsigned char unused, bool ignoreSource, bool flatPush) = nullptr;
	void (*topMessage)(zoxPlayer* player, const char* key, const zoxColor& colour, int time) = nullptr;
	void (*topMessageNumber)(zoxPlayer* player, int message, const zoxColor& colour, int time) = nullptr;
};

namespace zoxGame {
extern gameImports_s g_imports;
}
