#pragma once
/*
  zoxMorvaneSFXLocal: the one implementation of zoxMorvaneSFX, a static
  object. It keeps the shader files (loaded once, never reloaded, kept until
  exit), the lists of file names by type with their weights, and a pool of
  128 playing-sound objects of which at most 64 are handed out by PlaySound.

  A pooled sound is free (no entry) -> played -> waiting for its delay ->
  started on a device voice -> stopped (free again). Each game tick
  ("OnSoundUpdate") updates every handed-out sound: it follows its object,
  runs its envelopes, and ends when its voice ends or is reused, when a
  followed looping sound's object goes or moves out of range, or when its
  volume envelope falls to the stop level. With 64 handed out, a request
  takes over the least important sound it may (see Steal).

  Nothing is allocated per sound once the pool exists: "OnGameStart" loads
  every shader of "sounds/shaders/" and builds the pool.

  Threads: game thread; OnGameStart on the main thread before the game
  thread runs.
*/
#include "audio/zoxSoundShaderFile.h"
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxSelectionList.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStack.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneSFX.h"

#include <cstdint>

class zoxCvar;
class zoxMorvaneSFXLocal;

// The biker voice volume that voice-flagged shaders play at.
extern zoxCvar g_voicevolume;

// One playing sound of the pool.
class zoxSoundShaderObject {
public:
	int Play(zoxGameObject* object, float volume, const zoxVec3& origin, soundShader_s* entry, unsigned flags,
		float pitch);
	void Update();
	// Frees the slot and stops the device voice when it is still ours.
	void Stop();
	// Frees the slot without touching the device.
	void Reset();
	// The followed object is a player's bike.
	bool IsPlayerSound() const;
	void ModifyPitch() {}

	soundShader_s* entry = nullptr;
	int32_t startTime = 0;   // engine milliseconds at Play; 0 when free
	int handle = -1;
	uint32_t uniqueId = 0;
	float volume = 1.0f;
	float pitch = 1.0f;
	float envelopeVolume = 1.0f;
	bool active = false;
	zoxRefCountPtr<zoxGameObject> object;
	zoxVec3 relativePosition;
	zoxVec3 offset;          // play position minus the object's position at play time
	bool positionalAlways = false;
	bool farRollOff = false;
	bool distanceOnly = false;
	int32_t pitchEnvelopeCountdown = 0;
	int32_t volumeEnvelopeCountdown = 0;
	bool looping = false;
	float elapsed = 0.0f;    // seconds, waiting time included
	zoxMorvaneSFXLocal* owner = nullptr;

private:
	void Clear();
	// Starts the device voice once the delay has passed.
	void Start();
	// Moves value by one envelope step towards end; true when it moved.
	static bool StepEnvelope(const soundEnvelope_s& envelope, float& value);
};

class zoxMorvaneSFXLocal final : public zoxMorvaneSFX {
public:
	static constexpr int32_t POOL_SIZE = 128;
	static constexpr int32_t MAX_HANDED_OUT = 64;
	static constexpr float CUTOFF_DISTANCE_SQ = 1536.0f * 1536.0f;
	static constexpr float REFERENCE_DISTANCE = 192.0f;
	static constexpr float MAX_DISTANCE = 1536.0f;
	static constexpr float ROLLOFF_NEAR = 0.8f;
	static constexpr float ROLLOFF_FAR = 3.0f;
	static constexpr float TICK_SECONDS = 0.016666668f;
	static constexpr float DELAY_UNIT_MS = 16.666668f;
	static constexpr float ENVELOPE_STOP_LEVEL = 0.002f;
	static constexpr int32_t NEVER_STOLEN = 100;

	zoxMorvaneSFXLocal();
	~zoxMorvaneSFXLocal();
	zoxMorvaneSFXLocal(const zoxMorvaneSFXLocal&) = delete;
	zoxMorvaneSFXLocal& operator=(const zoxMorvaneSFXLocal&) = delete;

	zoxVec3 GetRelativePosition(zoxVec3 position, bool distanceOnly) override;
	int GetTypeIDForSfxFile(const char* name) override;
	int PlaySound(const zoxStr& name, float volume, zoxGameObject* object, const zoxVec3& origin, unsigned flags,
		float pitch) override;
	int PlaySound(int type, float volume, zoxGameObject* object, const zoxVec3& origin, unsigned flags,
		float pitch) override;
	bool Playing(unsigned id) override;
	void SetPitch(unsigned id, float pitch) override;
	void StopSound(zoxGameObject* object) override;
	void StopSound(zoxGameObject* object, unsigned type) override;
	void StopSound(unsigned id) override;
	void StopLoopingSounds(zoxGameObject* object) override;
	bool IsLoopingShader(const zoxStr& name) override;
	bool IsLoopingShader(int type) override;
	void KillAllSounds() override;
	soundShaderBlock_s* Load(const zoxStr& name) override;

	// "OnGameStart": every shader file, then a fresh pool.
	void OnGameStart();
	// "OnSoundUpdate": one tick of every handed-out sound.
	void OnSoundUpdate();
	// "OnStopSounds".
	void OnStopSounds() { KillAllSounds(); }
	// "OnShutdown": every sound stops and every shader and type is
	// forgotten, so a game started again reads the files as they are then.
	void OnShutdown();
	// Discards the pool and makes POOL_SIZE fresh objects, none handed out.
	void ResetPool();
	// The "listsfxshaders" command's body.
	void ListShaders();

	int32_t HandedOut() const { return m_iHandedOut; }
	zoxSoundShaderObject& PoolObject(int32_t index) { return m_pool[static_cast<uint32_t>(index)]; }
	int32_t TypeCount() const { return static_cast<int32_t>(m_typeLists.Length()); }
	int32_t ShaderCount() const { return static_cast<int32_t>(m_shaders.Count()); }

	// The one game instance of it.
	static zoxMorvaneSFXLocal& Instance();

private:
	// The free or new object a request gets, or a stolen one; null when none.
	zoxSoundShaderObject* ChooseObject(const soundShader_s& entry, zoxGameObject* requester);
	zoxSoundShaderObject* Steal(const soundShader_s& entry, zoxGameObject* requester);
	// Whether an entry's limits refuse it for this object.
	bool Limited(const soundShader_s& entry, zoxGameObject* object, int32_t type);
	void JoinGroup(soundShaderBlock_s& shader);
	void ForgetShaders();

	zoxTMap<soundShaderBlock_s*, zoxStr> m_shaders;
	zoxArray<zoxSharedPtr<zoxSelectionList<zoxStr>>> m_typeLists;
	zoxStack<zoxSoundShaderObject> m_pool;
	int32_t m_iHandedOut = 0;
	int32_t m_genShaderID = 0;
	// The sines and cosines of the listener's last yaw, pitch and roll:
	// every sound of a tick is turned by the same angles.
	struct listenerTurn_s {
		float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
		float cosYaw = 1.0f, sinYaw = 0.0f, cosPitch = 1.0f, sinPitch = 0.0f, cosRoll = 1.0f, sinRoll = 0.0f;
		bool known = false;
	};
	listenerTurn_s m_listenerTurn;
	// The local listeners and bikes, taken once at the start of a tick: no
	// sound's update moves a view or changes a local client.
	zoxGameLocal::localListeners_s m_tickListeners;
	bool m_bInTick = false;

public:
	// Whether object is a local client's bike.
	bool IsLocalBike(zoxGameObject* object) const;
};
