#pragma once
/*
  zoxBikeClass: whether an object is a bike, for the folders below the
  player, which must not include it. The bike names its class here when it
  is made, so before the first bike there is none to find and after it the
  answer is the class test itself.

  Threads: game thread.
*/
#include "core/zoxObject.h"
#include "core/zoxRTTI.h"

class zoxBikeClass {
public:
	// The bike's constructor names its class.
	static void Register(const zoxRTTI& bikeClass) { s_bikeClass = &bikeClass; }
	static bool IsBike(const zoxObject* object) {
		return object != nullptr && s_bikeClass != nullptr && object->InstanceOf(s_bikeClass);
	}
	// Of the bike's class itself, not a class made from it: no walk up the
	// class records.
	static bool IsExactlyBike(const zoxObject* object) {
		return object != nullptr && s_bikeClass != nullptr && object->GetInfo() == s_bikeClass;
	}

private:
	static inline const zoxRTTI* s_bikeClass = nullptr;
};
