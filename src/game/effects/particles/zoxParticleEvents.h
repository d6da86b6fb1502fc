#pragma once
/*
  The particle event functions: what an impact slot's eventID runs, with the
  slot's eight parameters p0..p7. The table g_pEventFunctionList is indexed
  by eventID; an id outside it does nothing.

  0 EVENT_WeaponDamage: shock wave p0 (radius) p1 (damage) p2 p4 (spare the
    owner), then on the simulating side the weapon's damage to the object
    hit times p3 (1 when not above 0); p6 > 0 scatters; p5 the push (the
    shot's speed when 0).
  1 EVENT_GenericDamage: p0 damage (a tenth beyond the object's radius + 1),
    p1 the push; on every machine.
  2 EVENT_Shockwave: radius p0 times p5 (p6 >= 1) or times the particle's
    growing scale; p1 damage, p3 spare the owner, p4 the flat push.
  3 EVENT_FireSecondary: a locked-on homing particle fires the secondary
    weapon of id p0 while its group is in anyone's sight.
  4 EVENT_ScreenShake: local bikes within p0 shake with p1 times a smooth
    step between p2 and p3 of their nearness.

  Threads: game thread.
*/
#include <cstdint>

class zoxMorvaneObject;
class zoxParticle;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;

struct morvaneEventParams_s {
	const primaryWeaponInfo_s* primaryWeapon = nullptr;
	const secondaryWeaponInfo_s* secondaryWeapon = nullptr;
	uint8_t powerLevel = 0;
	float charge = 0.0f;
	float params[8] = {};
};

using particleEventFunction_t = void (*)(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params);

constexpr int32_t PARTICLE_EVENT_COUNT = 5;
extern const particleEventFunction_t g_pEventFunctionList[PARTICLE_EVENT_COUNT];

void EVENT_WeaponDamage(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params);
void EVENT_GenericDamage(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params);
void EVENT_Shockwave(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params);
void EVENT_FireSecondary(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params);
void EVENT_ScreenShake(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params);
