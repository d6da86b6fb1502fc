#pragma once
/*
  zoxMorvaneAIBrain: the pilot of an enemy, in its least form until the AI
  exists: a class record per kind of pilot, so that code which treats one
  kind specially (the zaderezazi's shot-down missiles drop ammunition) can
  ask the brain's class.

  Threads: game thread.
*/
#include "core/zoxObject.h"

class zoxMorvaneAIBrain : public zoxObject {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrain)
};

class zoxMorvaneAIBrainZaderezazi : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainZaderezazi)
};
