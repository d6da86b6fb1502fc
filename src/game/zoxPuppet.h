#pragma once
/*
  zoxPuppet: a player's bike. Its run-time class record tells bikes apart
  from every other game object (the freeze command leaves bikes ticking).
  The least form until the flight model exists: its player, the in-play flag,
  its flag word and velocity; its position, angles and level group are the
  level-linked object's own. During a network game the messages drive it.

  Threads: game thread.
*/
#include "game/zoxMorvaneObject.h"

#include <cstdint>

class zoxPlayer;

class zoxPuppet : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxPuppet)

public:
	static constexpr uint32_t FLAG_NOCLIP = 0x1;
	static constexpr uint32_t FLAG_GOD = 0x8;
	static constexpr uint32_t FLAG_DEMIGOD = 0x200;

	bool NetworkControlled() override;

	zoxPlayer* m_pPlayer = nullptr;
	bool m_bInPlay = false;
	uint32_t m_dwPuppetFlags = 0;
	zoxVec3 m_vVelocity;
	int32_t m_iDeathState = 0;
};
