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
  replaced by the recorded one), before anything uses it.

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

	bool NetworkControlled() override;
	void Tick() override;
	// A bike restored from a save puts its owner at the first restart point
	// until the saved checkpoint status resolves.
	void InitTransientData() override;
	// Reloads the model of the current skin (the alternative one while the
	// game's alternative-models cheat is on).
	void LoadSkinModel();

	zoxPlayer* m_pPlayer = nullptr;
	playerSkinInfo_s* m_pSkin = nullptr;
	bool m_bInPlay = false;
	uint32_t m_dwPuppetFlags = 0;
	int32_t m_iDeathState = 0;
	// Model reloads so far and whether the last one took the alternative model.
	int32_t m_iSkinLoads = 0;
	bool m_bAltModel = false;
	// The bike's own voice channel, beside its rider's (the player's).
	zoxMorvaneBikerVoice m_voice;
};
