#pragma once
// The widgets of every player's HUD: reticle, gauges, weapon names, status
// numbers, messages, the death prompt, the hit flash, the weapon wheels,
// the trackers, the clock, thermometer, power-up icons and reserve list,
// and the Qel-style bars.
#include "game/hudWidgets/zoxHudQuickSelectWidget.h"
#include "game/hudWidgets/zoxMorvaneHudBar.h"
#include "game/hudWidgets/zoxMorvaneHudDeathPrompt.h"
#include "game/hudWidgets/zoxMorvaneHudDigitalClock.h"
#include "game/hudWidgets/zoxMorvaneHudFlash.h"
#include "game/hudWidgets/zoxMorvaneHudInterchangeable.h"
#include "game/hudWidgets/zoxMorvaneHudObjectTracker.h"
#include "game/hudWidgets/zoxMorvaneHudPowerup.h"
#include "game/hudWidgets/zoxMorvaneHudQel.h"
#include "game/hudWidgets/zoxMorvaneHudReserve.h"
#include "game/hudWidgets/zoxMorvaneHudReticle.h"
#include "game/hudWidgets/zoxMorvaneHudSimpleStatus.h"
#include "game/hudWidgets/zoxMorvaneHudThermo.h"
#include "game/hudWidgets/zoxMorvaneHudTopMsg.h"
#include "game/hudWidgets/zoxMorvaneHudTriggerMsg.h"
#include "game/hudWidgets/zoxMorvaneWeaponDisplay.h"
