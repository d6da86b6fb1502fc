#pragma once
/*
  The brain class the enemy definitions name that has no behaviour of its
  own yet, registered so that every "brainClass" of the data makes a brain:
  until it gets its modes it behaves as the base (registered nothing, does
  nothing each tick).
*/
#include "game/enemy/zoxMorvaneAIBrain.h"

// The pop-up boss.
class zoxMorvaneAIBrainVorerede : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainVorerede)
};
