// The particle's steps that later work completes, in their least forms:
// homing and mines do nothing.
#include "game/particles/zoxParticle.h"

void zoxParticle::AimAtTarget() {}

void zoxParticle::ProcessMine() {}
