#pragma once
// The widgets of every player's HUD: reticle, gauges, weapon names, status
// numbers, messages, the death prompt, the hit flash, the weapon wheels,
// the trackers, the clock, thermometer, power-up icons and reserve list,
// and the Qel-style bars.
#include "game/hud/zoxHudQuickSelectWidget.h"
#include "game/hud/zoxMorvaneHudBar.h"
#include "game/hud/zoxMorvaneHudDeathPrompt.h"
#include "game/hud/zoxMorvaneHudDigitalClock.h"
#include "game/hud/zoxMorvaneHudFlash.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/hud/zoxMorvaneHudObjectTracker.h"
#include "game/hud/zoxMorvaneHudPowerup.h"
#include "game/hud/zoxMorvaneHudQel.h"
#include "game/hud/zoxMorvaneHudReserve.h"
#include "game/hud/zoxMorvaneHudReticle.h"
#include "game/hud/zoxMorvaneHudSimpleStatus.h"
#include "game/hud/zoxMorvaneHudThermo.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/hud/zoxMorvaneHudTriggerMsg.h"
#include "game/hud/zoxMorvaneWeaponDisplay.h"
