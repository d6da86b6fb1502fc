/*
 * Registers the brain class so enemy definitions can name it.
 */
#include "game/enemy/zoxMorvaneAIBrainKinds.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainVorerede, zoxMorvaneAIBrain)
