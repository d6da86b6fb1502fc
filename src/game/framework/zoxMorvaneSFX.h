#pragma once
/*
  zoxMorvaneSFX: the game's sound shaders and their player, reached through
  zoxMorvaneGame::SFX(). Game code asks for a shader by file name
  ("sounds/shaders/<name>.zsnd") or by type number (one variant of the group,
  chosen by weight) for an object at a point, and gets back the sound
  device's unique id of what it started (0 when nothing started, -1 for an
  empty name or an unknown type).

  Positions: the device's listener stays at the origin; every position the
  player hands the device is made relative to the nearest local player's view
  (GetRelativePosition), so split-screen players share one listener.

  Play flags: 1 loop, 2 positional even for a local player's own bike, 4 far
  roll-off, 8 distance only (straight ahead of the listener at its true
  distance).

  Failure is quiet: a missing file, an empty block, a gate or a full device
  play nothing and answer 0; an out-of-range type prints one info line.

  Threads: game thread only (OnGameStart runs on the main thread before the
  game thread starts).
*/
#include "math/zoxVec3.h"

#include <cstdint>

class zoxGameObject;
class zoxStr;
struct soundShaderBlock_s;

class zoxMorvaneSFX {
public:
	static constexpr unsigned PLAY_LOOP = 1;
	static constexpr unsigned PLAY_POSITIONAL = 2;
	static constexpr unsigned PLAY_FAR_ROLLOFF = 4;
	static constexpr unsigned PLAY_DISTANCE_ONLY = 8;

	// The position relative to the nearest local player's view, (0, 0, 0)
	// without one; distanceOnly gives (0, distance, 0).
	virtual zoxVec3 GetRelativePosition(zoxVec3 position, bool distanceOnly) = 0;
	// The shader's type, loading it on the spot; -1 when it has none.
	virtual int GetTypeIDForSfxFile(const char* name) = 0;
	// A negative pitch asks for the entry's random pitch.
	virtual int PlaySound(const zoxStr& name, float volume, zoxGameObject* object, const zoxVec3& origin,
		unsigned flags, float pitch) = 0;
	virtual int PlaySound(int type, float volume, zoxGameObject* object, const zoxVec3& origin, unsigned flags,
		float pitch) = 0;
	virtual bool Playing(unsigned id) = 0;
	// Re-pitches the started sound of that id (an engine following its
	// speed); nothing for 0 or an id no sound has.
	virtual void SetPitch(unsigned id, float pitch) = 0;
	virtual void StopSound(zoxGameObject* object) = 0;
	// A type past the type lists stops every sound of the object.
	virtual void StopSound(zoxGameObject* object, unsigned type) = 0;
	virtual void StopSound(unsigned id) = 0;
	virtual void StopLoopingSounds(zoxGameObject* object) = 0;
	// Whether the first entry of the shader (of the type's first file) loops.
	virtual bool IsLoopingShader(const zoxStr& name) = 0;
	virtual bool IsLoopingShader(int type) = 0;
	virtual void KillAllSounds() = 0;
	// The block under that name, loaded once; never null (a missing file
	// gives an empty block that is remembered).
	virtual soundShaderBlock_s* Load(const zoxStr& name) = 0;

protected:
	~zoxMorvaneSFX() = default;
};
