/*
 * Checks when shared and weak pointers destroy their object and how their two counts move, with
 * and without thread-safe counting. A table of operations runs on a fresh set of slots, while a
 * separate weak pointer reads the counts after the object may already be gone. The remaining tests
 * cover deletion as the original type, assignment from inside the object being released, arrays,
 * and races between threads. Tracked supplies the evidence through shared counters, which its
 * fixture resets before each test.
 */
#include "framework/zoxSharedPtr.h"

#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts how many instances live, so that a test sees exactly when the
// pointers destroy their object.
struct Tracked {
	// Atomic because threaded tests create and destroy objects on several threads. The number
	// destroyed is kept apart from the number live, since a double deletion and a leak could
	// cancel out in one figure.
	static inline std::atomic<int> live{0};
	static inline std::atomic<int> destroyed{0};
	std::atomic<bool> alive{true};
	Tracked() { ++live; }
	~Tracked() {
		// Cleared before the counters move, so a thread that gets hold of the object during its
		// destruction can read false.
		alive = false;
		--live;
		++destroyed;
	}
};

class TrackedTest : public ::testing::Test {
protected:
	void SetUp() override {
		Tracked::live = 0;
		Tracked::destroyed = 0;
	}
	void TearDown() override { EXPECT_EQ(Tracked::live.load(), 0) << "an object outlived every pointer to it"; }
};

template <sharedPtrMode_e Mode>
struct sharedSlots_s {
	zoxSharedPtr<Tracked, Mode> a;
	zoxSharedPtr<Tracked, Mode> b;
	zoxWeakPtr<Tracked, Mode> w;
	zoxWeakPtr<Tracked, Mode> w2;
};

template <sharedPtrMode_e Mode>
struct countCase_s {
	const char* name;
	void (*steps)(sharedSlots_s<Mode>& s);
	// Counts of the first object's controller afterwards, seen through an
	// observer weak pointer whose own weak reference is not included.
	int32_t strong;
	int32_t weak;
	bool firstAlive;
	int liveObjects;
};

// One table for each mode, so both run the same steps. While any strong pointer exists, the strong
// pointers together hold one weak reference: a fresh pointer reads 1 and 1, adding a weak pointer
// gives 1 and 2, and releasing the last strong one leaves 0 and 1.
template <sharedPtrMode_e M>
const countCase_s<M> kCountCases[] = {
	{"fresh pointer", [](sharedSlots_s<M>&) {}, 1, 1, true, 1},
	{"copy raises strong", [](sharedSlots_s<M>& s) { s.b = s.a; }, 2, 1, true, 1},
	{"copy construction raises strong",
		[](sharedSlots_s<M>& s) {
			// The local copy ends with the lambda, so of the three references made only those in a
			// and b remain and strong is 2.
			zoxSharedPtr<Tracked, M> copy(s.a);
			s.b = copy;
		},
		2, 1, true, 1},
	{"self copy-assignment changes nothing",
		[](sharedSlots_s<M>& s) {
			auto& same = s.a;
			s.a = same;
		},
		1, 1, true, 1},
	{"self move-assignment changes nothing",
		[](sharedSlots_s<M>& s) {
			auto& same = s.a;
			s.a = std::move(same);
		},
		1, 1, true, 1},
	{"move hands the reference over",
		[](sharedSlots_s<M>& s) {
			s.b = std::move(s.a);
			// Checked within the step because the counts are the same whichever slot holds the
			// reference.
			EXPECT_FALSE(s.a.IsValid()) << "moved-from pointer still points somewhere";
		},
		1, 1, true, 1},
	{"reset of the only pointer destroys", [](sharedSlots_s<M>& s) { s.a.Reset(); }, 0, 0, false, 0},
	{"null assignment destroys", [](sharedSlots_s<M>& s) { s.a = nullptr; }, 0, 0, false, 0},
	{"weak pointer raises only weak", [](sharedSlots_s<M>& s) { s.w = s.a; }, 1, 2, true, 1},
	{"weak copy raises weak", [](sharedSlots_s<M>& s) { s.w = s.a; s.w2 = s.w; }, 1, 3, true, 1},
	{"last release with a weak pointer keeps the controller",
		[](sharedSlots_s<M>& s) {
			s.w = s.a;
			s.a.Reset();
			EXPECT_TRUE(s.w.IsExpired()) << "weak pointer did not see its object die";
		},
		0, 1, false, 0},
	{"weak released after the object", [](sharedSlots_s<M>& s) { s.w = s.a; s.a.Reset(); s.w.Reset(); }, 0, 0, false, 0},
	{"lock of a live object raises strong",
		[](sharedSlots_s<M>& s) {
			s.w = s.a;
			// The lock adds a strong reference beside the one in a, while weak stays at 2: the
			// pointer w and the share held by the strong pointers.
			s.b = s.w.Lock();
			EXPECT_EQ(s.b.Get(), s.a.Get()) << "lock gave another object";
		},
		2, 2, true, 1},
	{"lock of a dead object yields nothing and leaves strong at 0",
		[](sharedSlots_s<M>& s) {
			s.w = s.a;
			s.a.Reset();
			s.b = s.w.Lock();
			EXPECT_FALSE(s.b.IsValid()) << "lock revived a dead object";
		},
		0, 1, false, 0},
	{"assigning another object drops the old",
		[](sharedSlots_s<M>& s) {
			// Assigning b to a releases the first object, so its counts fall to 0 while the second
			// object, now held by both slots, keeps the live count at 1.
			s.b = zoxSharedPtr<Tracked, M>(new Tracked);
			s.a = s.b;
		},
		0, 0, false, 1},
	{"empty pointer from null", [](sharedSlots_s<M>& s) { s.b = zoxSharedPtr<Tracked, M>(static_cast<Tracked*>(nullptr)); }, 1, 1, true, 1},
};

// Typed tests take types and not values, so each mode arrives wrapped in an integral_constant and
// is read back through its value member.
template <typename Mode>
class SharedPtrCounts : public TrackedTest {};

using Modes = ::testing::Types<std::integral_constant<sharedPtrMode_e, SHAREDPTR_THREADSAFE>,
	std::integral_constant<sharedPtrMode_e, SHAREDPTR_NOTTHREADSAFE>>;
TYPED_TEST_SUITE(SharedPtrCounts, Modes);

TYPED_TEST(SharedPtrCounts, OperationsLeaveTheExpectedCountsAndLifetimes) {
	constexpr sharedPtrMode_e M = TypeParam::value;
	for (const countCase_s<M>& c : kCountCases<M>) {
		SCOPED_TRACE(c.name);
		Tracked::live = 0;
		{
			sharedSlots_s<M> s;
			s.a = zoxSharedPtr<Tracked, M>(new Tracked);
			// Taken while the object is alive, so the controller's counts can still be read after
			// the steps have released every slot.
			const zoxWeakPtr<Tracked, M> observer(s.a);
			c.steps(s);
			EXPECT_EQ(observer.GetStrongCount(), c.strong) << "strong count";
			// Takes away the observer's own weak reference, which the table leaves out.
			EXPECT_EQ(observer.GetWeakCount() - 1, c.weak) << "weak count (observer excluded)";
			EXPECT_EQ(!observer.IsExpired(), c.firstAlive) << "first object alive";
			EXPECT_EQ(Tracked::live.load(), c.liveObjects) << "objects alive";
		}
		EXPECT_EQ(Tracked::live.load(), 0) << "objects outlived their pointers";
	}
}

// Without a virtual destructor, a deletion through Base can't be relied on to run the derived one,
// so the two counters together show which type was deleted.
struct Base {
	static inline int baseDestroyed = 0;
	~Base() { ++baseDestroyed; }  // deliberately not virtual
};
struct Derived : Base {
	static inline int derivedDestroyed = 0;
	~Derived() { ++derivedDestroyed; }
};

TEST(SharedPtr, DestroysTheObjectAsTheTypeItWasMadeWith) {
	Base::baseDestroyed = 0;
	Derived::derivedDestroyed = 0;
	{
		zoxSharedPtr<Base> base(new Derived);
		zoxSharedPtr<Derived> derived(new Derived);
		zoxSharedPtr<Base> converted(derived);
		// The converted pointer is now the sole owner of the second object. The first is owned by
		// base, so two objects are left to be destroyed at the end of the scope.
		derived.Reset();
		EXPECT_EQ(Derived::derivedDestroyed, 0) << "converted copy did not keep the object alive";
	}
	EXPECT_EQ(Derived::derivedDestroyed, 2) << "the controller deleted through the base type";
	EXPECT_EQ(Base::baseDestroyed, 2);
}

// A chain whose links own the next node: assigning a pointer from something
// that only the old object keeps alive.
struct Link {
	zoxSharedPtr<Link> next;
	Tracked tracked;
};

TEST_F(TrackedTest, AssignmentFromInsideTheOldObjectIsSafe) {
	zoxSharedPtr<Link> walk(new Link);
	walk->next = zoxSharedPtr<Link>(new Link);
	walk->next->next = zoxSharedPtr<Link>(new Link);
	int steps = 0;
	while (walk.IsValid()) {
		// The source lies inside the link that this assignment releases. The pointer must secure
		// the next link before it lets go of the old one, or it would read from destroyed memory.
		// Three links take three steps, the last of which assigns an empty pointer.
		walk = walk->next;
		++steps;
	}
	EXPECT_EQ(steps, 3);
	EXPECT_EQ(Tracked::live.load(), 0) << "walking the chain did not release its links";

	zoxSharedPtr<Link> moved(new Link);
	moved->next = zoxSharedPtr<Link>(new Link);
	// The same hazard with a move: the next pointer is emptied first, then the old link is
	// destroyed, and one link without a successor remains.
	moved = std::move(moved->next);
	EXPECT_TRUE(moved.IsValid());
	EXPECT_FALSE(moved->next.IsValid());
	EXPECT_EQ(Tracked::live.load(), 1);
}

TEST(SharedPtr, AccessThroughAnEmptyPointerAsserts) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue
	zoxSharedPtr<int> empty;
	EXPECT_EQ(empty.operator->(), nullptr);
	ASSERT_EQ(fake.boxes.size(), 1u) << "no assertion for an empty pointer";
	EXPECT_NE(fake.boxes[0].message.find("Condition: IsValid()"), std::string::npos) << fake.boxes[0].message;
}

TEST_F(TrackedTest, CopiesOnManyThreadsDestroyTheObjectOnce) {
	constexpr int kThreads = 8;
	constexpr int kRounds = 20000;
	zoxSharedPtr<Tracked> shared(new Tracked);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		// Each closure owns a reference of its own, so the original pointer can be dropped while
		// the threads are still running.
		threads.emplace_back([copy = shared]() {
			for (int i = 0; i < kRounds; ++i) {
				zoxSharedPtr<Tracked> local(copy);
				zoxWeakPtr<Tracked> weak(local);
				// The lock can't fail here, because the closure's copy keeps the strong count
				// above 0 for the whole loop.
				zoxSharedPtr<Tracked> locked = weak.Lock();
				EXPECT_TRUE(locked.IsValid());
			}
		});
	}
	shared.Reset();
	for (std::thread& thread : threads) {
		thread.join();
	}
	EXPECT_EQ(Tracked::destroyed.load(), 1) << "object destroyed more or less than once";
}

TEST_F(TrackedTest, LockRacingTheLastReleaseNeverSeesADeadObject) {
	constexpr int kRounds = 2000;
	for (int round = 0; round < kRounds; ++round) {
		zoxSharedPtr<Tracked> owner(new Tracked);
		zoxWeakPtr<Tracked> weak(owner);
		std::atomic<bool> go{false};
		std::thread releaser([&]() {
			// Spins without yielding, so that the release starts as soon as go is set and falls
			// close to the lock on the other thread.
			while (!go) {
			}
			owner.Reset();
		});
		go = true;
		// Both outcomes are valid: the lock takes a reference before the count reaches 0, or it
		// comes too late and gets an empty pointer.
		zoxSharedPtr<Tracked> locked = weak.Lock();
		if (locked.IsValid()) {
			EXPECT_TRUE(locked->alive.load()) << "lock handed out an object being destroyed";
		}
		releaser.join();
		// With the owner's release finished and this reference dropped, strong must be 0 whichever
		// thread came first.
		locked.Reset();
		EXPECT_TRUE(weak.IsExpired());
		EXPECT_EQ(weak.GetStrongCount(), 0);
	}
	EXPECT_EQ(Tracked::destroyed.load(), kRounds) << "some objects destroyed twice or never";
}

}

// Three elements stay alive while the second pointer still owns them, and all three must go with
// it. Deleting just the first element would leave the live count above 0.
TEST_F(TrackedTest, AnArrayIsDestroyedWholeByItsLastOwner) {
	{
		zoxSharedPtr<Tracked> first = zoxSharedPtr<Tracked>::FromArray(new Tracked[3]);
		zoxSharedPtr<Tracked> second = first;
		first.Reset();
		EXPECT_EQ(Tracked::live.load(), 3);
		EXPECT_TRUE(second.IsValid());
	}
	EXPECT_EQ(Tracked::destroyed.load(), 3);
	EXPECT_FALSE(zoxSharedPtr<Tracked>::FromArray(nullptr).IsValid());
}
