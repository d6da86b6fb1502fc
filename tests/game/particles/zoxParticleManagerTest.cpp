// The stand-in particle manager: nothing spawns, and the calls the level's
// effects make are kept, with every argument, only while recording.
#include "game/particles/zoxParticleManager.h"

#include <gtest/gtest.h>

namespace {

// Three groups of calls are made: one before BeginRecord, two inside the recording and one after
// EndRecord. The two inside alone may appear in the record, in the order they were made.
TEST(ParticleManager, RecordsEveryArgumentOnlyWhileRecording) {
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	const zoxVec3 velocity(1, 2, 3), origin(4, 5, 6);
	const zoxQuat rotation(0, 0, 0, 1);

	manager.SpawnParticle(zoxStr("particles/unheard.prt"), nullptr, velocity, origin, rotation, 1, nullptr, -1, 0,
		zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	manager.BeginRecord();
	EXPECT_EQ(manager.SpawnParticle(zoxStr("particles/spark.prt"), nullptr, velocity, origin, rotation, 7, nullptr,
				  -1, 0x20, zoxColor::white, PRT_NETSPAWN_NEVER),
		nullptr);
	EXPECT_EQ(manager.SpawnParticle(12, nullptr, velocity, origin, rotation, 3, nullptr, 2, 0x200, zoxColor::white,
				  PRT_NETSPAWN_ALWAYS),
		nullptr);
	manager.EndRecord();
	manager.SpawnParticle(5, nullptr, velocity, origin, rotation, 1, nullptr, -1, 0, zoxColor::white,
		PRT_NETSPAWN_BY_DEFINITION);

	struct Expected {
		const char* name;
		int index;
		uint16_t group;
		int link;
		uint16_t flags;
		prtNetSpawnType_e netType;
	};
	// A spawn by name is kept with index -1, and a spawn by index, here 12, with an empty name.
	const Expected expected[] = {
		{"particles/spark.prt", -1, 7, -1, 0x20, PRT_NETSPAWN_NEVER},
		{"", 12, 3, 2, 0x200, PRT_NETSPAWN_ALWAYS},
	};
	ASSERT_EQ(manager.Record().size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); ++i) {
		const particleSpawnRecord_s& got = manager.Record()[i];
		SCOPED_TRACE(i);
		EXPECT_STREQ(got.name.c_str(), expected[i].name);
		EXPECT_EQ(got.index, expected[i].index);
		EXPECT_EQ(got.group, expected[i].group);
		EXPECT_EQ(got.link, expected[i].link);
		EXPECT_EQ(got.flags, expected[i].flags);
		EXPECT_EQ(got.netType, expected[i].netType);
		// The vectors share no component value, so a swap of the two shows: velocity.y would read
		// 5 instead of 2.
		EXPECT_EQ(got.velocity.y, 2.0f);
		EXPECT_EQ(got.origin.z, 6.0f);
	}
	// The manager is reached through a global and outlives the test, so its record is emptied for
	// the next one.
	manager.ClearRecord();
}

}
