/*
 * Defines the run-time class record of the abstract rule-set base.
 */
#include "game/framework/zoxGameMode.h"

ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxGameMode, zoxObject)
