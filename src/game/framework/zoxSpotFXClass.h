#pragma once
/*
  zoxSpotFXClass: whether a shot's owner is one of the level's spot effects
  (zoxMorvaneSpotFX, game/effects) and which weapons it flashes, for the
  particles below it, which must not include it. The spot effect names its
  class and the reader of its weapons here when it is made, so before the
  first one there is none to find.

  Threads: game thread.
*/
#include "core/zoxObject.h"
#include "core/zoxRTTI.h"

struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;

class zoxSpotFXClass {
public:
	struct weapons_s {
		const primaryWeaponInfo_s* primary = nullptr;
		const secondaryWeaponInfo_s* secondary = nullptr;
	};
	// Called only with an object of the registered class.
	using weaponsOf_t = weapons_s (*)(const zoxObject* spot);

	// The spot effect's constructor names its class.
	static void Register(const zoxRTTI& spotClass, weaponsOf_t weaponsOf) {
		s_spotClass = &spotClass;
		s_weaponsOf = weaponsOf;
	}
	// False, with nothing filled in, when object is no spot effect.
	static bool Weapons(const zoxObject* object, weapons_s& out) {
		if (object == nullptr || s_spotClass == nullptr || !object->InstanceOf(s_spotClass)) {
			return false;
		}
		out = s_weaponsOf(object);
		return true;
	}

private:
	static inline const zoxRTTI* s_spotClass = nullptr;
	static inline weaponsOf_t s_weaponsOf = nullptr;
};
