#pragma once
/*
  zoxMorvanePickup: an item floating in the level that a bike collects by
  flying through it (weapons, ammunition, power-ups, crystals, gold bars,
  flags). This is the base of every pickup kind (zoxMorvanePickupKinds.h);
  the kinds override OnPickup to give their item and call this class's
  OnPickup once the player took it.

  Made by SpawnPickup, from a definition of the "Pickup" table: its model
  (".mx" files only), its optional light, its messages and sounds. It spins
  one degree about each axis per tick and drifts along its push, which
  decays (0.95 a tick, 0.75 on each contact with a wall or scenery); its
  velocity is held to 10 a tick.

  Phases: appearing (hidden, 32 ticks) -> present (takeable; a life above 0
  counts down) -> disappearing (hidden, from 32 to below -253.52113, then
  removed as used). Taking or timing out marks it used; the next Tick
  removes it. A taken pickup re-arms its regeneration point.

  Simulating side only (single player or the server): the life and the
  disappear countdown, the refusal bookkeeping (a refused player hears the
  refusal once per contact) and the messages to the clients, which carry
  the pickup's network id.

  Threads: game thread. The model is loaded on the main thread through a
  render command unless commands run inline.
*/
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/model/zoxMorvaneMXRenderResource.h"

#include <cstdint>

class zoxCvar;
class zoxMorvaneRegenPoint;
class zoxMorvaneRider;
class zoxRTTI;
struct pickupInfo_s;

enum pickupKillType_e : int32_t {
	PICKUP_KILL_USED = 0,
	PICKUP_KILL_DISAPPEAR = 1,
};

class zoxMorvanePickup : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvanePickup)

public:
	static constexpr uint32_t STATE_APPEARING = 0;
	static constexpr uint32_t STATE_PRESENT = 1;
	static constexpr uint32_t STATE_DISAPPEARING = 2;
	static constexpr float EFFECT_TICKS = 32.0f;
	// The disappear countdown ends below this.
	static constexpr float DISAPPEAR_END = -253.52113f;
	static constexpr float MAX_SPEED = 10.0f;
	static constexpr float PUSH_FACTOR = 1.2f;
	static constexpr float PUSH_DECAY = 0.95f;
	static constexpr float CONTACT_DECAY = 0.75f;
	// A push this small (squared) is at rest.
	static constexpr float REST_PUSH_SQ = 1e-4f;
	static constexpr float SPIN = 0.017453292f;
	static constexpr float LIGHT_FALLOFF = 0.1f;
	static constexpr int32_t SFX_APPEAR = zoxMorvaneSoundRefs::SOUND_PICKUP_APPEAR;
	static constexpr int32_t SFX_DISAPPEAR = zoxMorvaneSoundRefs::SOUND_PICKUP_VANISH;
	static constexpr int32_t SFX_DEFAULT_ANNOUNCE = zoxMorvaneSoundRefs::SOUND_PICKUP_MESSAGE;
	static constexpr int32_t SFX_DEFAULT_GENERAL = zoxMorvaneSoundRefs::SOUND_PICKUP_TAKEN;
	static constexpr int32_t PARTICLE_APPEAR = 104;
	static constexpr int32_t MESSAGE_TIME = 300;
	static constexpr int32_t PLAYER_SLOTS = 16;
	// The model's flags: takes part in vertex lighting; lighting arrays ready.
	static constexpr uint32_t MODEL_LIT = 0x10;
	static constexpr uint32_t MODEL_LIGHTING_READY = 0x400;

	zoxMorvanePickup();
	~zoxMorvanePickup() override;

	// Makes, spawns and links a pickup of the class with the definition
	// (neither may be null); null when the class cannot be made. The
	// pickup takes its regen point (may be null), is hidden for 32 ticks
	// when appear is set, and drifts along direction x speed.
	static zoxMorvanePickup* SpawnPickup(zoxRTTI* pClass, pickupInfo_s* pInfo, const zoxVec3& position,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life,
		zoxMorvaneRegenPoint* point);
	// SpawnPickup at the regeneration point's place, the point taking the
	// pickup, at rest: how the level's points make their pickups.
	static zoxMorvanePickup* SpawnAtPoint(zoxRTTI* pClass, pickupInfo_s* pInfo, zoxMorvaneRegenPoint& point,
		bool appear, float life);
	// Kill with the type on every pickup of the game whose definition has
	// the same number.
	static void KillAllPickupsOfType(const pickupInfo_s* info, pickupKillType_e type);
	// Removes every pickup of the game whose definition has the number.
	static void RemoveAllOfType(uint32_t type);

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Remove() override;
	void Spawn() override;
	void InitTransientData() override;
	void UpdateBoundingBox() override;
	bool NeedsSceneProcessing() override { return true; }
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;

	// Virtual slots after zoxMorvaneObject's, in this order.
	// The player takes the pickup; this version accepts whenever the pickup
	// is present and not yet taken.
	virtual void OnPickup(zoxMorvaneRider* rider);
	virtual void DoPickupEffects(zoxMorvaneRider* rider);
	virtual void DoPickupRejectedEffects(zoxMorvaneRider* rider);
	virtual void AddToRegen() {}

	// The part of the tick every machine runs.
	void TickLocal();
	// Clears the player's refusal once its bike no longer touches the pickup.
	void CheckContactingPlayer(zoxMorvaneRider* rider);
	void Kill(pickupKillType_e type);
	void KillUsed();

	// The definition's name of the item, for texts.
	const pickupInfo_s* Info() const { return m_pPickupInfo; }

	int32_t m_nEnemyIndex = -1;
	zoxMorvaneMXRenderResourcePtr m_pModel;
	zoxMorvaneRegenPoint* m_pRegenPoint = nullptr;
	pickupInfo_s* m_pPickupInfo = nullptr;
	bool m_bRejected[PLAYER_SLOTS] = {};
	uint32_t m_state = STATE_PRESENT;
	float m_fLife = -1.0f;
	float m_fEffectTime = 0.0f;
	float m_fPowerupTime = 0.0f;
	bool m_bTaken = false;
	bool m_bUsed = false;
	int32_t m_nRegenIndex = -1;
	bool m_bMoving = false;

protected:
	// Present and not yet taken: a give now would be the one that counts.
	bool Takeable() const { return m_state == STATE_PRESENT && !m_bTaken; }
	// Whether the player is one of this machine's own.
	static bool IsLocalPlayer(zoxMorvaneRider* rider);
	// Shows a top message to the player, green, for the message time.
	static void ShowText(zoxMorvaneRider* rider, const char* text);
	// The bike plays generalSfx (999 when none).
	void PlayGeneralSound(zoxMorvaneRider* rider) const;

private:
	void StartDisappearing();
	// The bounds the refusal bookkeeping compares bikes against.
	zoxBound ContactBounds() const;
	void MakeModel(const zoxStr& name);
	// The previous frame's world matrix, for the next frame's motion.
	zoxMatrix m_previousWorld;
};

// Whether the take's text is shown (the game's settings define it).
extern zoxCvar g_alwaysShowItemText;
