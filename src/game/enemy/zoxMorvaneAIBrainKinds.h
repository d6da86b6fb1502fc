#pragma once
/*
  The brain classes the enemy definitions name, registered so that every
  "brainClass" of the data makes a brain. Until each kind gets its own
  movement and modes they behave as the common brain (the bosses as the
  base): registered modes, nothing done each tick.
*/
#include "game/enemy/zoxMorvaneAIBrainCommon.h"

class zoxMorvaneAIBrainFly : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainFly)
};

// The little geek: a flyer with its own formation.
class zoxMorvaneAIBrainWingling : public zoxMorvaneAIBrainFly {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainWingling)
};

class zoxMorvaneAIBrainCrawl : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainCrawl)
};

class zoxMorvaneAIBrainJump : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainJump)
};

class zoxMorvaneAIBrainSpline : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainSpline)
};

class zoxMorvaneAIBrainTurret : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainTurret)
};

// The pop-up boss.
class zoxMorvaneAIBrainVorerede : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainVorerede)
};
