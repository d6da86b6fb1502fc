#pragma once
// The widgets of every player's HUD: reticle, gauges, weapon names, status
// numbers, messages, the death prompt and the hit flash.
#include "game/hudWidgets/zoxMorvaneHudBar.h"
#include "game/hudWidgets/zoxMorvaneHudDeathPrompt.h"
#include "game/hudWidgets/zoxMorvaneHudFlash.h"
#include "game/hudWidgets/zoxMorvaneHudInterchangeable.h"
#include "game/hudWidgets/zoxMorvaneHudReticle.h"
#include "game/hudWidgets/zoxMorvaneHudSimpleStatus.h"
#include "game/hudWidgets/zoxMorvaneHudTopMsg.h"
#include "game/hudWidgets/zoxMorvaneHudTriggerMsg.h"
#include "game/hudWidgets/zoxMorvaneWeaponDisplay.h"
