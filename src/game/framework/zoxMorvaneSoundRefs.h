#pragma once
/*
  The sound shader types game code plays by number, in one table: game code
  names them through these constants only, and the data lint checks that the
  default data pack holds a shader of every type listed here, so a number
  used in code can never be silently without a sound.

  Header only (the data lint reads it without linking the game).
*/
#include <cstdint>

namespace zoxMorvaneSoundRefs {

enum soundRef_e : int32_t {
	SOUND_SKIN_UNLOCKED = 7,         // killing an enemy unlocked a rider (the gold bar's refusal shader)
	SOUND_WEAPON_CHARGE = 14,        // a charge weapon gathers its shot (the weapons' "charge_sfx")
	SOUND_ENEMY_PSYCHO = 15,         // a dying flyer spins out of control
	SOUND_PICKUP_VANISH = 32,        // a pickup vanishes
	SOUND_INCOMING_BEEP = 34,        // a homing missile closes in on a local bike
	SOUND_LEVEL_MESSAGE = 39,        // a level message is shown
	SOUND_AFTERBURNER = 48,          // a bike starts burning nitro
	SOUND_BIKE_HIT = 66,             // a bike was hit
	SOUND_PICKUP_MESSAGE = 52,       // a pickup's message shown without its speech
	SOUND_PICKUP_APPEAR = 60,        // a pickup appears
	SOUND_CHECKPOINT = 61,           // a restart point became the current one
	SOUND_SECRET = 64,               // a secret was found
	SOUND_STEALTH_OVER = 73,         // a bike's stealth ran out; an enemy's cloak goes off
	SOUND_CLOAK_ON = 74,             // an enemy's cloak comes on
	SOUND_SUBMERGE = 75,             // a bike dives into water
	SOUND_EMERGE = 76,               // a bike leaves the water
	SOUND_TELEPORT = 81,             // an object leaves through a teleporter
	SOUND_UNDERWATER_LOOP = 88,      // a bike's loop while under water
	SOUND_WEAPON_SELECT = 96,        // a weapon was selected while the bike computer is quiet
	SOUND_EXTRA_LIFE = 97,           // a life was earned
	SOUND_HARD_CONTACT = 98,         // a bike struck a wall hard
	SOUND_WEAPON_KNOCKED_OUT = 161,  // an enemy's guns were knocked out
	SOUND_SCATTERED = 161,           // a scatter weapon hit a bike (the same shader)
	SOUND_BIKE_ENGINE = 170,         // a bike's engine, looping while it flies
	SOUND_PICKUP_TAKEN = 999,        // a pickup was taken (the pickups' default "generalSfx")
	SOUND_NET_HIT_CONFIRM = 1159,    // a local rider's shot hurt another rider in a network game
};

struct soundRef_s {
	int32_t type;
	const char* name;
};

inline constexpr soundRef_s soundRefs[] = {
	{SOUND_SKIN_UNLOCKED, "SOUND_SKIN_UNLOCKED"},
	{SOUND_WEAPON_CHARGE, "SOUND_WEAPON_CHARGE"},
	{SOUND_ENEMY_PSYCHO, "SOUND_ENEMY_PSYCHO"},
	{SOUND_PICKUP_VANISH, "SOUND_PICKUP_VANISH"},
	{SOUND_INCOMING_BEEP, "SOUND_INCOMING_BEEP"},
	{SOUND_LEVEL_MESSAGE, "SOUND_LEVEL_MESSAGE"},
	{SOUND_AFTERBURNER, "SOUND_AFTERBURNER"},
	{SOUND_BIKE_HIT, "SOUND_BIKE_HIT"},
	{SOUND_PICKUP_MESSAGE, "SOUND_PICKUP_MESSAGE"},
	{SOUND_PICKUP_APPEAR, "SOUND_PICKUP_APPEAR"},
	{SOUND_CHECKPOINT, "SOUND_CHECKPOINT"},
	{SOUND_SECRET, "SOUND_SECRET"},
	{SOUND_STEALTH_OVER, "SOUND_STEALTH_OVER"},
	{SOUND_CLOAK_ON, "SOUND_CLOAK_ON"},
	{SOUND_SUBMERGE, "SOUND_SUBMERGE"},
	{SOUND_EMERGE, "SOUND_EMERGE"},
	{SOUND_TELEPORT, "SOUND_TELEPORT"},
	{SOUND_UNDERWATER_LOOP, "SOUND_UNDERWATER_LOOP"},
	{SOUND_WEAPON_SELECT, "SOUND_WEAPON_SELECT"},
	{SOUND_EXTRA_LIFE, "SOUND_EXTRA_LIFE"},
	{SOUND_HARD_CONTACT, "SOUND_HARD_CONTACT"},
	{SOUND_WEAPON_KNOCKED_OUT, "SOUND_WEAPON_KNOCKED_OUT"},
	{SOUND_BIKE_ENGINE, "SOUND_BIKE_ENGINE"},
	{SOUND_PICKUP_TAKEN, "SOUND_PICKUP_TAKEN"},
	{SOUND_NET_HIT_CONFIRM, "SOUND_NET_HIT_CONFIRM"},
};

}
