// Game objects: ids, reference counts, targets, the removal cycle through
// the game instance's update (an object removed during its own tick, one
// still referenced by another, one held by the main thread), teardown,
// orientation helpers and saved references.
#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxGameSession.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "network/zoxNetwork.h"
#include "support/FakeNetwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Counts its ticks and destructions; can ask for its own removal while ticking.
class CountingObject : public zoxGameObject {
	ZOX_DECLARE_CLASS(CountingObject)

public:
	// The count is static because the object itself is gone by the time a test reads it.
	~CountingObject() override { destroyed += 1; }
	void Tick() override {
		ticks += 1;
		// Ids are stored rather than pointers, so the record stays readable after an object has
		// been destroyed.
		order.push_back(m_iObjectId);
		if (removeInTick) {
			Remove();
		}
		// A plain pointer that takes no reference, followed again on each tick, so a test has to
		// clear it once the other object is gone.
		if (removeOther) {
			removeOther->Remove();
		}
	}
	// The return value decides whether cleanup frees the object. False leaves the memory to the
	// test, which then has to delete it.
	bool OnCleanup() override { return !keepMemory; }

	int32_t ticks = 0;
	bool removeInTick = false;
	bool keepMemory = false;
	zoxGameObject* removeOther = nullptr;
	static inline int32_t destroyed = 0;
	static inline std::vector<int32_t> order;
};
ZOX_IMPLEMENT_CLASS(CountingObject, zoxGameObject)

namespace {

class GameObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Leftover objects go first, because destroying them raises the counter that the next line
		// resets.
		game.RemoveAllGameObjects();
		CountingObject::destroyed = 0;
		CountingObject::order.clear();
	}
	void TearDown() override {
		// The command is a toggle, so running it without this check would freeze a game that was
		// not frozen and carry that into the next test.
		if (game.GameFrozen()) {
			zox::cCommands->Execute("freezeobjects");
		}
		game.RemoveAllGameObjects();
	}

	// A reader over a copy of what was written, as a loader gets it.
	static void Reopen(zoxArchive& written, zoxArchive& reader) {
		// The reader comes back through a parameter because gtest's ASSERT macros need a function
		// that returns void.
		unsigned char* data = nullptr;
		int size = 0;
		written.ToRawData(&data, &size);
		ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	}

	// Only addresses are compared and the object is not dereferenced, so a test may ask about one
	// that has already been destroyed. The list is a ring, and the walk ends when it meets its
	// head again.
	bool InList(const zoxGameObject* object) {
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			if (node->Owner() == object) {
				return true;
			}
		}
		return false;
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
};

TEST_F(GameObjectTest, IdsCountUpInConstructionOrderAndTheListKeepsThatOrder) {
	auto* a = new CountingObject();
	auto* b = new CountingObject();
	auto* c = new CountingObject();
	EXPECT_GT(a->ObjectId(), 0) << "0 never names an object";
	EXPECT_EQ(b->ObjectId(), a->ObjectId() + 1);
	EXPECT_EQ(c->ObjectId(), b->ObjectId() + 1);
	EXPECT_EQ(zoxGame::Session().lastObjectId, c->ObjectId());
	game.UpdateGameObjects();
	EXPECT_EQ(CountingObject::order, (std::vector<int32_t>{a->ObjectId(), b->ObjectId(), c->ObjectId()}));
	EXPECT_EQ(game.ProcessedObjects(), 3);
	EXPECT_EQ(a->m_vScale, zoxVec3(1.0f, 1.0f, 1.0f));
	EXPECT_EQ(a->m_sNetworkId, -1);
	b->Remove();
	game.UpdateGameObjects();
	auto* d = new CountingObject();
	// With ids n, n+1 and n+2 handed out, removing the middle one leaves a gap, and the next
	// object gets n+3.
	EXPECT_EQ(d->ObjectId(), c->ObjectId() + 1) << "an id is never reused";
}

TEST_F(GameObjectTest, ReferenceCountsClampAtZero) {
	auto* object = new CountingObject();
	EXPECT_EQ(object->RemoveRef(), 0) << "releasing at 0 stays at 0";
	object->AddRef();
	object->AddRef();
	EXPECT_EQ(object->RemoveRef(), 1);
	EXPECT_EQ(object->RemoveRef(), 0);
	EXPECT_EQ(object->RemoveRef(), 0);
	object->AddRef();
	// Two of the releases above came at 0. Without the clamp the count would run -1, 1, 0, -1, -2
	// and end at -1 here instead of 1.
	EXPECT_EQ(object->GetRefCount(), 1) << "a clamped release does not eat the next reference";
	object->RemoveRef();
}

TEST_F(GameObjectTest, TargetsHoldOneReference) {
	auto* shooter = new CountingObject();
	auto* first = new CountingObject();
	auto* second = new CountingObject();
	shooter->SetTarget(first);
	EXPECT_EQ(first->GetRefCount(), 1);
	shooter->SetTarget(first);
	EXPECT_EQ(first->GetRefCount(), 1) << "the same target again changes no count";
	shooter->SetTarget(second);
	EXPECT_EQ(first->GetRefCount(), 0);
	EXPECT_EQ(second->GetRefCount(), 1);
	shooter->SetTarget(nullptr);
	EXPECT_EQ(second->GetRefCount(), 0) << "no target releases the old one";
	EXPECT_EQ(shooter->GetTarget(), nullptr);
}

TEST_F(GameObjectTest, AnObjectRemovedDuringItsOwnTickGoesInThatUpdateAndTheWalkGoesOn) {
	auto* before = new CountingObject();
	auto* self = new CountingObject();
	auto* after = new CountingObject();
	self->removeInTick = true;
	const int32_t afterId = after->ObjectId();
	game.UpdateGameObjects();
	EXPECT_EQ(CountingObject::destroyed, 1);
	// The objects tick in creation order, so the id of the last one at the back proves the walk
	// found its next node although the current one had just been destroyed.
	EXPECT_EQ(CountingObject::order.back(), afterId) << "the next object is still ticked";
	// The count covers a single update and includes the object that was removed in it.
	EXPECT_EQ(game.ProcessedObjects(), 3);
	EXPECT_TRUE(InList(before));
	EXPECT_TRUE(InList(after));
}

TEST_F(GameObjectTest, AnObjectRemovedByTheOneBeforeItIsTickedAndGoesInTheSameUpdate) {
	auto* remover = new CountingObject();
	auto* victim = new CountingObject();
	remover->removeOther = victim;
	game.UpdateGameObjects();
	// The remover was created first and so ticks first. Two entries show that the victim still got
	// its tick with its removal already requested.
	EXPECT_EQ(CountingObject::order.size(), 2u);
	EXPECT_EQ(CountingObject::destroyed, 1);
	// The victim no longer exists, so the pointer is cleared before the remover could tick again.
	remover->removeOther = nullptr;
}

TEST_F(GameObjectTest, AReferenceFromAnotherObjectKeepsARemovedObjectTicking) {
	auto* holder = new CountingObject();
	auto* held = new CountingObject();
	// This gives the held object a count of 1, which is what puts off the removal requested next.
	holder->SetTarget(held);
	held->Remove();
	for (int32_t tick = 1; tick <= 3; ++tick) {
		game.UpdateGameObjects();
		ASSERT_TRUE(InList(held)) << "still referenced after " << tick << " updates";
		EXPECT_EQ(held->ticks, tick) << "and still ticking";
		EXPECT_FALSE(held->Removing());
	}
	// This has to come before the target is released. With the request still pending, the next
	// update would find a count of 0 and dispose of the object.
	held->Spawn();
	holder->SetTarget(nullptr);
	game.UpdateGameObjects();
	EXPECT_TRUE(InList(held)) << "Spawn took the removal back";
	held->Remove();
	game.UpdateGameObjects();
	EXPECT_FALSE(InList(held));
	EXPECT_EQ(CountingObject::destroyed, 1);
}

TEST_F(GameObjectTest, AnObjectHeldByTheMainThreadIsDisposedOnlyAfterItLetsGo) {
	zoxRefCountPtr<CountingObject> held(new CountingObject());
	// The raw pointer stays usable after the smart pointer is cleared, because the thread's copy
	// keeps the object alive.
	CountingObject* object = held.Get();
	// A render command takes its own reference on the game thread and drops it
	// on the main thread while the game thread keeps updating.
	std::atomic<bool> release{false};
	std::atomic<bool> released{false};
	// The capture copies the pointer, which raises the count from 1 to 2. The lambda is mutable so
	// that it can clear its own copy. The flags are captured by reference, so the thread has to be
	// joined before they go out of scope.
	std::thread mainThread([&, reference = held] () mutable {
		while (!release.load()) {
			std::this_thread::yield();
		}
		reference = nullptr;
		released.store(true);
	});
	// The count drops to 1, and from here the thread is the sole holder.
	held = nullptr;
	object->Remove();
	for (int32_t tick = 0; tick < 50; ++tick) {
		game.UpdateGameObjects();
	}
	EXPECT_TRUE(InList(object)) << "the main thread still holds it";
	// These checks are EXPECT and not ASSERT because returning early would destroy a thread that
	// is still joinable, which ends the program.
	EXPECT_EQ(object->ticks, 50);
	release.store(true);
	// Joining first guarantees that the reference has been dropped, so one more update is enough
	// to dispose of the object.
	mainThread.join();
	ASSERT_TRUE(released.load());
	game.UpdateGameObjects();
	EXPECT_EQ(CountingObject::destroyed, 1);
	EXPECT_EQ(game.ProcessedObjects(), 1);
}

TEST_F(GameObjectTest, FreezingLeavesOnlyBikesTicking) {
	auto* object = new CountingObject();
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	// Only x is set, so the distance from the world's centre is x itself and can be compared
	// directly with the radius below.
	bike->m_vOrigin = zoxVec3(60000.0f, 0.0f, 0.0f);
	zox::cCommands->Execute("freezeobjects");
	ASSERT_TRUE(game.GameFrozen());
	object->Remove();
	game.UpdateGameObjects();
	EXPECT_EQ(object->ticks, 0);
	EXPECT_TRUE(InList(object)) << "its removal waits for the thaw";
	EXPECT_EQ(bike->m_iTickCounter, 1) << "bikes tick while frozen";
	EXPECT_NEAR(bike->m_vOrigin.x, zoxActor::WORLD_RADIUS, 100.0f) << "put back on the world sphere";
	EXPECT_FALSE(bike->RemoveRequested()) << "a bike is never removed for leaving the world";
	// Only the bike is counted; the frozen object is still in the list but is not processed.
	EXPECT_EQ(game.ProcessedObjects(), 1);
	zox::cCommands->Execute("freezeobjects");
	game.UpdateGameObjects();
	EXPECT_FALSE(InList(object));
	bike = nullptr;
}

TEST_F(GameObjectTest, ObjectsTheNetworkDrivesAreNotTicked) {
	ScopedFakeNetwork network;
	network.net.netgame = true;
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	auto* object = new CountingObject();
	game.UpdateGameObjects();
	EXPECT_EQ(bike->m_iTickCounter, 0);
	EXPECT_EQ(object->ticks, 1);
	network.net.netgame = false;
	game.UpdateGameObjects();
	// A count of 1 after two updates shows that the bike missed the first one and ticks again as
	// soon as the net game is off.
	EXPECT_EQ(bike->m_iTickCounter, 1);
	bike = nullptr;
}

TEST_F(GameObjectTest, TeardownRemovesEveryObjectWhateverItsReferences) {
	auto* a = new CountingObject();
	auto* b = new CountingObject();
	auto* pooled = new CountingObject();
	pooled->keepMemory = true;
	a->SetTarget(b);
	// Together with the target reference this makes 2, enough to keep the object through ordinary
	// updates but not through teardown.
	b->AddRef();
	game.RemoveAllGameObjects();
	EXPECT_TRUE(game.GameObjectList().IsListEmpty());
	EXPECT_EQ(CountingObject::destroyed, 2) << "the pooled object keeps its memory";
	// The object has to be out of the list before the test deletes it, or the list would keep a
	// link into freed memory.
	EXPECT_FALSE(pooled->m_link.InList());
	delete pooled;
}

TEST_F(GameObjectTest, OrientationHelpers) {
	CountingObject* object = new CountingObject();
	// The fast inverse square root is good to about 0.2%.
	EXPECT_NEAR(object->GetRotatedDirection().y, 1.0f, 2e-3f) << "yaw 0, pitch 0 faces +y";
	EXPECT_NEAR(object->GetRotatedDirection().x, 0.0f, 1e-6f);
	// An origin away from zero makes the helpers work from the offset to the point and not from
	// the point's own coordinates.
	object->m_vOrigin = zoxVec3(5.0f, -3.0f, 0.0f);
	// Seen from the origin (5, -3, 0), the first point is straight above, with no horizontal
	// direction, so the delta is 0 at any yaw. The second is offset by +13 in y, dead ahead, and
	// the third by -7, directly behind, which is half a turn.
	const struct {
		zoxVec3 point;
		float yaw;
		float delta;
	} cases[] = {
		{zoxVec3(5.0f, -3.0f, 100.0f), 0.3f, 0.0f},
		{zoxVec3(5.0f, 10.0f, 0.0f), 0.0f, 0.0f},
		{zoxVec3(5.0f, -10.0f, 0.0f), 0.0f, 3.14159f},
	};
	for (const auto& c : cases) {
		object->m_fYaw = c.yaw;
		// The absolute value is compared because half a turn may come out as plus or minus pi.
		EXPECT_NEAR(std::fabs(object->GetDeltaFromPoint(c.point)), c.delta, 2e-2f);
	}
	object->m_fYaw = 0.0f;
	const float left = object->GetDeltaFromPoint(zoxVec3(-5.0f, -3.0f, 0.0f));
	const float right = object->GetDeltaFromPoint(zoxVec3(15.0f, -3.0f, 0.0f));
	EXPECT_NEAR(std::fabs(left), 1.5708f, 2e-2f);
	EXPECT_NEAR(left, -right, 1e-4f) << "the two sides turn opposite ways";
	const zoxQuat identity = object->GetRotation();
	EXPECT_NEAR(identity.w, 1.0f, 2e-3f);
	EXPECT_NEAR(identity.x * identity.x + identity.y * identity.y + identity.z * identity.z, 0.0f, 1e-9f);
	object->m_vScale = zoxVec3(2.0f, 2.0f, 2.0f);
	// Scaling by 2 turns (1, 0, 0) into (2, 0, 0), and adding the origin (5, -3, 0) gives (7, -3,
	// 0).
	const zoxVec3 world = object->LocalVectorToWorldSpace(zoxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_NEAR(world.x, 7.0f, 2e-2f) << "scaled, rotated by nothing, moved to the origin";
	EXPECT_NEAR(world.y, -3.0f, 1e-4f);
}

TEST_F(GameObjectTest, SavedReferencesToRemovedObjectsLoadEmpty) {
	zoxArray<zoxGameObjectPtr> references;
	auto* a = new CountingObject();
	auto* b = new CountingObject();
	auto* c = new CountingObject();
	references.Add(zoxGameObjectPtr(a));
	references.Add(zoxGameObjectPtr(b));
	references.Add(zoxGameObjectPtr(c));
	// No update follows, so the object still exists while it is saved. The request alone makes its
	// reference save as 0.
	b->Remove();
	zoxArchive archive;
	archive.Init();
	archive <<= references;
	zoxGameObjectPtr single(b);
	archive <<= single;

	zoxArchive nested;
	ASSERT_EQ(archive.OpenChunk(0, nested), ARCHIVE_OK);
	const int32_t expected[] = {a->ObjectId(), 0, c->ObjectId()};
	ASSERT_EQ(nested.GetBlockCount(), 3);
	for (int32_t i = 0; i < 3; ++i) {
		// Starting at -1, which is none of the expected ids, shows that the value was really read.
		int32_t id = -1;
		ASSERT_TRUE(nested.NextValue(id));
		EXPECT_EQ(id, expected[i]) << "element " << i;
	}

	// Read back as a loader would: the table holds the objects by saved id.
	zoxSaveManager::ClearObjects();
	zoxSaveManager::AddObject(a->ObjectId(), a);
	zoxSaveManager::AddObject(c->ObjectId(), c);
	zoxArray<zoxGameObjectPtr> loaded;
	// It starts out pointing at an object so that a saved 0 which leaves it alone can be told from
	// one that clears it.
	zoxGameObjectPtr loadedSingle(a);
	zoxArchive reader;
	Reopen(archive, reader);
	// Values are read in the order they were written, the array before the single reference.
	ASSERT_TRUE(loaded >>= reader);
	ASSERT_TRUE(loadedSingle >>= reader);
	EXPECT_EQ(loaded.Length(), 3u);
	EXPECT_EQ(loaded[0].Get(), nullptr) << "unchanged until the fix-up";
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0);
	EXPECT_EQ(loaded[0].Get(), a);
	// This was also saved as 0, but the new array element started out empty and so stays empty.
	EXPECT_EQ(loaded[1].Get(), nullptr);
	EXPECT_EQ(loaded[2].Get(), c);
	EXPECT_EQ(loadedSingle.Get(), a) << "a saved 0 leaves the reference as it was";
	zoxSaveManager::ClearObjects();
	references.Empty();
	loaded.Empty();
}

TEST_F(GameObjectTest, AnObjectRoundTripsThroughItsArchiveForm) {
	auto* target = new CountingObject();
	auto* object = new CountingObject();
	object->m_vOrigin = zoxVec3(1.0f, 2.0f, 3.0f);
	object->m_vScale = zoxVec3(4.0f, 5.0f, 6.0f);
	object->m_fYaw = 0.25f;
	object->m_fPitch = -0.5f;
	object->m_fRoll = 1.5f;
	object->m_sNetworkId = 12;
	object->SetTarget(target);
	// The object is saved with a count of 1, so the copy's count of 0 below proves that the number
	// is not restored.
	object->AddRef();
	zoxArchive archive;
	archive.Init();
	// The cast selects the form that writes a whole object, and reading into a zoxObject pointer
	// below matches it.
	archive <<= static_cast<zoxObject*>(object);
	object->RemoveRef();

	zoxSaveManager::ClearObjects();
	// Only the target is entered by hand. The original is left out, so finding its id in the table
	// later can only be the work of the load.
	zoxSaveManager::AddObject(target->ObjectId(), target);
	zoxObject* read = nullptr;
	zoxArchive reader;
	Reopen(archive, reader);
	ASSERT_TRUE(read >>= reader) << "the object form reads back";
	ASSERT_NE(read, nullptr);
	auto* copy = static_cast<CountingObject*>(read);
	EXPECT_EQ(copy->m_vOrigin, object->m_vOrigin);
	EXPECT_EQ(copy->m_vScale, object->m_vScale);
	EXPECT_FLOAT_EQ(copy->m_fRoll, 1.5f);
	EXPECT_EQ(copy->m_sNetworkId, 12);
	EXPECT_EQ(copy->ObjectId(), object->ObjectId()) << "the saved id replaces the fresh one";
	EXPECT_EQ(copy->GetRefCount(), 0) << "references are rebuilt, not read";
	EXPECT_EQ(zoxSaveManager::FindObject(object->ObjectId()), copy) << "entered in the loader's table";
	// Loading leaves the target empty. The pointer is filled in, and its reference taken, when the
	// references are resolved.
	EXPECT_EQ(copy->GetTarget(), nullptr);
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0);
	EXPECT_EQ(copy->GetTarget(), target);
	EXPECT_EQ(target->GetRefCount(), 2) << "the original's and the copy's";
	zoxSaveManager::ClearObjects();
}

}
