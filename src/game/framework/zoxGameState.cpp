/*
 * Defines the class record of zoxGameState, with zoxObject as its parent.
 */
#include "game/framework/zoxGameState.h"

#include "game/framework/zoxGameLocal.h"

ZOX_IMPLEMENT_CLASS(zoxGameState, zoxObject)
