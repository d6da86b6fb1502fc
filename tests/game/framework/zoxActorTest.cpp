// Actors: made by class name and spawned from a dictionary, their tick
// counter, the world's edge, and what a restored actor keeps.
#include "core/zoxArchive.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxSaveManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture of the actor tests, which work on the one running game instead of a game of their own.
// Clearing its object list before and after each test keeps actors made by one test out of the
// next; the object count in the world's edge test depends on starting from an empty list. The
// tests drive actors by calling Spawn, Tick and Remove directly, so nothing else moves their
// counters in between.
class ActorTest : public ::testing::Test {
protected:
	void SetUp() override { game.RemoveAllGameObjects(); }
	void TearDown() override { game.RemoveAllGameObjects(); }

	// An actor made by class name, as level data makes them.
	static zoxActor* Make(const zoxDict* settings = nullptr) {
		zoxObject* object = zoxObject::Create("zoxActor");
		EXPECT_NE(object, nullptr);
		auto* actor = static_cast<zoxActor*>(object);
		// The pointer is stored and the dictionary is not copied, so a dictionary passed in has to
		// live until the last Spawn that reads it.
		actor->m_pSpawnDict = settings;
		return actor;
	}

	// Bound when the fixture is constructed, so zoxGame::cLocal must already point at a
	// zoxGameInstance by then.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
};

TEST_F(ActorTest, ActorsAreMadeByNameButPlainGameObjectsAreNot) {
	EXPECT_EQ(zoxObject::Create("zoxGameObject"), nullptr);
	zoxActor* actor = Make();
	EXPECT_TRUE(actor->InstanceOf(&zoxGameObject::info));
	EXPECT_STREQ(actor->GetScriptClassName(), "zActor");
	EXPECT_EQ(actor->m_iTickCounter, 0);
	EXPECT_EQ(actor->m_dwFlags, 0u);
}

TEST_F(ActorTest, SpawnTakesTheHiddenFlagFromTheDictionaryOnlyWhenItIsThere) {
	zoxDict shown;
	shown.Add("flags.hidden", "0");
	zoxDict hidden;
	hidden.Add("flags.hidden", "1");
	zoxDict other;
	other.Add("name", "gate");
	// The 0x10 in the first row is an unrelated bit: clearing the hidden flag has to turn
	// FLAG_HIDDEN | 0x10 into 0x10, not into 0.
	const struct {
		const char* what;
		const zoxDict* settings;
		uint32_t flagsBefore;
		uint32_t flagsAfter;
	} cases[] = {
		{"\"0\" clears the bit", &shown, zoxActor::FLAG_HIDDEN | 0x10, 0x10},
		{"\"1\" sets it", &hidden, 0, zoxActor::FLAG_HIDDEN},
		{"without the key the bit stays set", &other, zoxActor::FLAG_HIDDEN, zoxActor::FLAG_HIDDEN},
		{"without the key the bit stays clear", &other, 0, 0},
		{"without a dictionary nothing changes", nullptr, zoxActor::FLAG_HIDDEN, zoxActor::FLAG_HIDDEN},
	};
	for (const auto& c : cases) {
		zoxActor* actor = Make(c.settings);
		// Flags, a count of 9 and a removal request are put in place before Spawn, so the checks
		// after it show what Spawn itself changed or left alone.
		actor->m_dwFlags = c.flagsBefore;
		actor->m_iTickCounter = 9;
		actor->Remove();
		actor->Spawn();
		EXPECT_EQ(actor->m_dwFlags, c.flagsAfter) << c.what;
		EXPECT_EQ(actor->m_iTickCounter, 0) << c.what;
		EXPECT_FALSE(actor->RemoveRequested()) << c.what << ": a spawn takes a removal back";
	}
}

TEST_F(ActorTest, TheWorldsEdgePutsAnActorBackAndRemovesIt) {
	// The edge is a distance from the origin, not a limit for each axis. The second row has no
	// coordinate beyond 30000, yet its length is about 42426 and it counts as outside, while 40000
	// along one axis is still inside.
	const struct {
		zoxVec3 origin;
		bool outside;
	} cases[] = {
		{zoxVec3(50000.0f, 0.0f, 0.0f), true},
		{zoxVec3(0.0f, -30000.0f, 30000.0f), true},
		{zoxVec3(40000.0f, 0.0f, 0.0f), false},
		{zoxVec3(0.0f, 0.0f, -39999.0f), false},
	};
	for (const auto& c : cases) {
		zoxActor* actor = Make();
		actor->m_vOrigin = c.origin;
		actor->Tick();
		// Tick merely requests the removal. The actor still exists afterwards, has counted this
		// tick, and can be read by the checks below.
		EXPECT_EQ(actor->RemoveRequested(), c.outside);
		EXPECT_EQ(actor->m_iTickCounter, 1);
		if (c.outside) {
			const float length = std::sqrt(actor->m_vOrigin.Dot(actor->m_vOrigin));
			EXPECT_NEAR(length, zoxActor::WORLD_RADIUS, 0.002f * zoxActor::WORLD_RADIUS) << "back on the sphere";
			// The length alone would also accept a point on the far side of the world; a positive
			// dot product rules that out.
			EXPECT_GT(actor->m_vOrigin.Dot(c.origin), 0.0f) << "in the same direction";
		} else {
			EXPECT_EQ(actor->m_vOrigin, c.origin) << "not moved";
		}
	}
	// The requested removals are carried out by the game's updates. Four actors were made and two
	// asked to go, which leaves 2.
	game.UpdateGameObjects();
	game.UpdateGameObjects();
	EXPECT_EQ(game.ProcessedObjects(), 2) << "the two inside actors stay, the others went";
}

TEST_F(ActorTest, AnActorWhoseRemovalWasRequestedStopsCounting) {
	zoxActor* actor = Make();
	actor->Tick();
	actor->Remove();
	// The first tick brought the count to 1. This one comes after the request but before any game
	// update, so the object is still there and has to leave its counter alone.
	actor->Tick();
	EXPECT_EQ(actor->m_iTickCounter, 1);
}

TEST_F(ActorTest, ARestoredActorIsNotSpawnedAgainUntilItHasTicked) {
	zoxActor* original = Make();
	original->m_iTickCounter = 37;
	original->m_dwFlags = zoxActor::FLAG_HIDDEN;
	zoxArchive archive;
	archive.Init();
	// Written through the base pointer, the same type that is read back below, so the reader has
	// to find out for itself that the object is a zoxActor.
	archive <<= static_cast<zoxObject*>(original);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	// Stops the test on failure, since the steps after it read from this archive.
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxObject* object = nullptr;
	ASSERT_TRUE(object >>= reader);
	auto* restored = static_cast<zoxActor*>(object);
	// The saved actor had FLAG_HIDDEN alone; reading it back adds FLAG_RESTORED.
	EXPECT_EQ(restored->m_dwFlags, zoxActor::FLAG_HIDDEN | zoxActor::FLAG_RESTORED);

	// The order of calls is the point here: this Spawn leaves the count at 37, the tick drops the
	// restored bit and counts to 38, and the second Spawn then resets the count to 0 like that of
	// a new actor.
	restored->Spawn();
	EXPECT_EQ(restored->m_iTickCounter, 37) << "a restored actor keeps its count";
	restored->Tick();
	EXPECT_EQ(restored->m_dwFlags, zoxActor::FLAG_HIDDEN) << "the first tick clears the restored bit";
	EXPECT_EQ(restored->m_iTickCounter, 38);
	restored->Spawn();
	EXPECT_EQ(restored->m_iTickCounter, 0) << "after a tick it spawns normally";
	zoxSaveManager::ClearObjects();
}

TEST_F(ActorTest, CopyTakesPlacementDictionaryAndTarget) {
	zoxDict settings;
	zoxActor* target = Make();
	zoxActor* source = Make(&settings);
	source->m_vOrigin = zoxVec3(1.0f, 2.0f, 3.0f);
	source->m_fYaw = 0.7f;
	source->SetTarget(target);
	zoxActor* copy = Make();
	copy->Copy(source);
	// The same address, not an equal dictionary: both actors now share settings, which must
	// outlive them as spawn data.
	EXPECT_EQ(copy->m_pSpawnDict, &settings);
	EXPECT_EQ(copy->m_vOrigin, source->m_vOrigin);
	EXPECT_FLOAT_EQ(copy->m_fYaw, 0.7f);
	EXPECT_EQ(copy->GetTarget(), target);
	// One reference for each actor aiming at the target: source took its own in SetTarget, and
	// copy has to take another in Copy.
	EXPECT_EQ(target->GetRefCount(), 2);
}

TEST_F(ActorTest, TheirOwnEventsReachOnlyTheirListeners) {
	struct listener_s {
		void OnRespawn() { calls += 1; }
		int32_t calls = 0;
	} listener;
	zoxActor* first = Make();
	zoxActor* second = Make();
	first->m_events.Register(zoxActorEvents::OnRespawn, &listener, &listener_s::OnRespawn);
	first->m_events.Exec(zoxActorEvents::OnRespawn);
	second->m_events.Exec(zoxActorEvents::OnRespawn);
	EXPECT_EQ(listener.calls, 1);
	// The listener lives on this function's stack while the actor stays in the game until
	// TearDown, so the actor must forget it before the test returns.
	first->m_events.UnregisterDelegate(zoxActorEvents::OnRespawn, &listener);
}

}

namespace {

// A save lays its objects out all at once: the bytes are those of adding
// each object's form in turn, whatever the objects, their targets and the
// gaps (objects not saved) in the list handed over.
struct objectFormsCase_s {
	// Becomes the last part of the test's name, so it must be unique and made of letters, digits
	// or underscores.
	const char* name;
	int actors;
	bool gaps;
};

const objectFormsCase_s kObjectFormsCases[] = {
	{"None", 0, false},
	{"One", 1, false},
	{"AChainOfTargets", 300, false},
	{"WithGaps", 20, true},
};

class ActorForms : public ActorTest, public ::testing::WithParamInterface<objectFormsCase_s> {};

TEST_P(ActorForms, LaidOutTogetherAreTheBytesOfOneByOne) {
	const objectFormsCase_s& c = GetParam();
	std::vector<zoxObject*> objects;
	zoxActor* previous = nullptr;
	for (int i = 0; i < c.actors; ++i) {
		zoxActor* actor = Make();
		actor->m_vOrigin = zoxVec3(float(i), float(-i), 0.5f);
		actor->m_iTickCounter = i * 3;
		// Actor i aims at actor i - 1 and the first one at nothing, so the forms also cover
		// references between the saved objects.
		actor->SetTarget(previous);
		previous = actor;
		objects.push_back(actor);
		// With 20 actors this adds a null after numbers 0, 3, 6 and so on up to 18: 7 gaps in a
		// list of 27.
		if (c.gaps && i % 3 == 0) {
			objects.push_back(nullptr);
		}
	}
	zoxArchive oneByOne;
	oneByOne.Init();
	// Both archives begin with the same value, so the forms have to be appended behind data that
	// is already there.
	oneByOne.AddValue(int32_t(7));
	for (zoxObject* object : objects) {
		oneByOne <<= object;
	}
	zoxArchive together;
	together.Init();
	together.AddValue(int32_t(7));
	// In the case without actors the vector is empty and data() may be null, so a count of 0 has
	// to add nothing.
	AddObjectForms(together, objects.data(), objects.size());
	// Checked first, and fatally, because the comparison below reads this many bytes from both
	// buffers.
	ASSERT_EQ(together.GetTotalSize(), oneByOne.GetTotalSize());
	EXPECT_EQ(std::memcmp(together.m_pData, oneByOne.m_pData, size_t(oneByOne.GetTotalSize())), 0);
}

INSTANTIATE_TEST_SUITE_P(Saves, ActorForms, ::testing::ValuesIn(kObjectFormsCases),
	[](const ::testing::TestParamInfo<objectFormsCase_s>& info) { return std::string(info.param.name); });

}
