// Sprite particles without softness: "progs/particle" without the scene
// depth lookup, for the runs whose softness is 0.
#define PARTICLE_HARD
#include "particle.shader"
