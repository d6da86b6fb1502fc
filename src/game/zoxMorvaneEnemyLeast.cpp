// The least form of the enemy until the enemies and their AI exist.
#include "game/zoxMorvaneEnemy.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneEnemy, zoxMorvaneObject)
