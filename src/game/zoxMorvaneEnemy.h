#pragma once
/*
  zoxMorvaneEnemy: an enemy craft. The least form until the enemies and their
  AI exist: its class record (instance tests) and its state word, of which
  bit 0 marks an enemy that bikes may target.

  Threads: game thread.
*/
#include "game/zoxMorvaneObject.h"

#include <cstdint>

class zoxMorvaneEnemy : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneEnemy)

public:
	static constexpr int32_t STATE_TARGETABLE = 0x1;

	int32_t m_iState = 0;
};
