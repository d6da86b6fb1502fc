#pragma once
/*
  zoxPuppet: a player's bike. Its run-time class record tells bikes apart
  from every other game object (the freeze command leaves bikes ticking).
  The least form until the flight model exists: its player, its skin, the
  in-play flag, its flag word, its death state and its own voice channel;
  its position, angles, velocity, damage and level group are the
  level-linked object's own.
  During a network game the messages drive it.

  Tick hands the owner's command to the demo service first (recorded, or
  replaced by the recorded one), before anything uses it, and ends with the
  pickup check over the move from where the last tick left the bike.

  Threads: game thread.
*/
#include "game/zoxMorvaneBikerVoice.h"
#include "game/zoxMorvaneObject.h"

#include <cstdint>

class zoxPlayer;
struct playerSkinInfo_s;

class zoxPuppet : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxPuppet)

public:
	static constexpr uint32_t FLAG_NOCLIP = 0x1;
	static constexpr uint32_t FLAG_GOD = 0x8;
	static constexpr uint32_t FLAG_DEMIGOD = 0x200;

	// Object flags of the timed effects.
	static constexpr uint32_t OBJFLAG_STEALTH = 0x1;
	static constexpr uint32_t OBJFLAG_INVULNERABLE = 0x100;
	// A state flag: the bike has the automap.
	static constexpr uint32_t STATE_AUTOMAP = 0x2000;
	// The least bike's full shield.
	static constexpr float MAX_SHIELD = 128.0f;
	// An effect asked for with no time of its own runs this long.
	static constexpr float DEFAULT_EFFECT_TICKS = 1800.0f;
	// How near a bike's path must pass a pickup to take it.
	static constexpr float PICKUP_REACH = 112.5f;

	bool NetworkControlled() override;
	void Tick() override;
	// A bike restored from a save puts its owner at the first restart point
	// until the saved checkpoint status resolves.
	void InitTransientData() override;
	float MaxShield() override { return MAX_SHIELD; }
	// Start the effect for that many ticks (the default when not above 0).
	void SetStealth(float ticks);
	void SetInvul(float ticks);
	// On the simulating side, for a bike in play: every pickup linked into
	// the bike's group that is present, not taken and not hidden, whose
	// sphere the move from..the bike's position meets, is offered to the
	// bike's player when no wall or object stands on that move.
	void CheckPickups(const zoxVec3& from, uint32_t fromGroup);
	// Reloads the model of the current skin (the alternative one while the
	// game's alternative-models cheat is on).
	void LoadSkinModel();

	zoxPlayer* m_pPlayer = nullptr;
	playerSkinInfo_s* m_pSkin = nullptr;
	bool m_bInPlay = false;
	uint32_t m_dwPuppetFlags = 0;
	int32_t m_iDeathState = 0;
	uint32_t m_dwStateFlags = 0;
	float m_fStealthTime = 0.0f;
	float m_fInvulTime = 0.0f;
	// Where the last tick left the bike: the start of this tick's move for
	// the pickup check.
	zoxVec3 m_vPickupCheckFrom;
	uint32_t m_dwPickupCheckGroup = 0;
	bool m_bPickupCheckStarted = false;
	// Model reloads so far and whether the last one took the alternative model.
	int32_t m_iSkinLoads = 0;
	bool m_bAltModel = false;
	// The bike's own voice channel, beside its rider's (the player's).
	zoxMorvaneBikerVoice m_voice;
	// View shake: ticks left (one less per tick) and strength (x 0.95 per tick).
	float m_fViewShakeTime = 0.0f;
	float m_fViewShakeStrength = 0.0f;
	// Where the last tick left the bike: this tick's move for the level's
	// area, force and teleporter checks starts there.
	zoxVec3 m_vLastTickOrigin;
	bool m_bHasLastTickOrigin = false;
};
