#pragma once
/*
  The level logic's event handlers (zoxMorvaneTriggerEvents.cpp), one per
  event type, indexed by the type the trigger file gives; the logic
  (zoxMorvaneTriggerMgr::ProcessEvent) checks the type against
  EVENT_TYPES before it calls one. Each reaches the level through the game
  and acts on it or on an object in it.

  Threads: game thread.
*/
#include "game/level/zoxMorvaneTriggerMgr.h"

#include <array>

namespace zoxMorvaneTriggerEvents {
extern const std::array<zoxMorvaneTriggerMgr::eventHandler_t, zoxMorvaneTriggerMgr::EVENT_TYPES> HANDLERS;
}
