// Whether an object is a bike, as the folders below the player ask it
// without including the bike.
#include "game/framework/zoxBikeClass.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/player/zoxPuppet.h"

#include <gtest/gtest.h>

TEST(zoxBikeClass, OnlyABikeAnswersThatItIsOne) {
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	zoxRefCountPtr<zoxMorvaneObject> object(new zoxMorvaneObject());
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	const struct {
		const char* name;
		const zoxObject* object;
		bool bike;
	} kCases[] = {
		{"nothing", nullptr, false},
		{"a world object", object.Get(), false},
		{"an enemy", enemy.Get(), false},
		{"a bike", bike.Get(), true},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(zoxBikeClass::IsBike(c.object), c.bike);
		// No class is made from the bike: the exact test answers alike.
		EXPECT_EQ(zoxBikeClass::IsExactlyBike(c.object), c.bike);
	}
}
