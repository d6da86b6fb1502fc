/*
 * Checks the ownership rules of zoxUniquePtr by noting the id of each object as it is destroyed.
 * Each table row runs its steps on a pointer that holds object 1, and the notes are compared
 * twice: while that pointer still lives, then after its scope has closed. A second test reads
 * through an empty pointer and expects an assertion box.
 */
#include "framework/zoxUniquePtr.h"

#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Noted {
	// Static, so the notes outlast the objects and carry over between rows; the loop clears them
	// before it makes object 1.
	static inline std::vector<int> destroyed;
	explicit Noted(int id) : m_id(id) {}
	virtual ~Noted() { destroyed.push_back(m_id); }
	int m_id;
};
struct DerivedNoted : Noted {
	using Noted::Noted;
};

struct ownershipCase_s {
	const char* name;
	// Runs with a pointer holding object 1.
	void (*steps)(zoxUniquePtr<Noted>& p);
	// Objects destroyed before the pointer's own scope ends, in order.
	std::vector<int> destroyedInside;
	// Objects destroyed in all, in order.
	std::vector<int> destroyedInAll;
};

const ownershipCase_s kOwnershipCases[] = {
	{"destructor deletes", [](zoxUniquePtr<Noted>& p) { }, {}, {1}},
	{"reset deletes the old object", [](zoxUniquePtr<Noted>& p) { p.Reset(new Noted(2)); }, {1}, {1, 2}},
	{"reset to the same object keeps it", [](zoxUniquePtr<Noted>& p) { p.Reset(p.Get()); }, {}, {1}},
	{"null assignment deletes", [](zoxUniquePtr<Noted>& p) { p = nullptr; }, {1}, {1}},
	{"move construction hands over",
		[](zoxUniquePtr<Noted>& p) {
			zoxUniquePtr<Noted> other(std::move(p));
			EXPECT_FALSE(p.IsValid());
		},
		{1}, {1}},
	{"move assignment deletes the target's object",
		[](zoxUniquePtr<Noted>& p) {
			zoxUniquePtr<Noted> other(new Noted(2));
			other = std::move(p);
			// The assignment has deleted only the target's old object 2. Object 1 now sits in
			// other and must go back to p, or it would die with other inside the steps.
			EXPECT_EQ(Noted::destroyed, std::vector<int>{2});
			p = std::move(other);
		},
		{2}, {2, 1}},
	{"release gives up without deleting",
		[](zoxUniquePtr<Noted>& p) {
			Noted* raw = p.Release();
			EXPECT_FALSE(p.IsValid());
			delete raw;
		},
		{1}, {1}},
	{"converts from a derived pointer",
		[](zoxUniquePtr<Noted>& p) {
			// Object 1 dies in this assignment and object 3 with p.
			p = zoxUniquePtr<DerivedNoted>(new DerivedNoted(3));
		},
		{1}, {1, 3}},
};

TEST(UniquePtr, OwnsExactlyOneObjectAtATime) {
	for (const ownershipCase_s& c : kOwnershipCases) {
		SCOPED_TRACE(c.name);
		Noted::destroyed.clear();
		{
			zoxUniquePtr<Noted> p(new Noted(1));
			c.steps(p);
			EXPECT_EQ(Noted::destroyed, c.destroyedInside) << "destroyed while the pointer lived";
		}
		EXPECT_EQ(Noted::destroyed, c.destroyedInAll) << "destroyed in all";
	}
}

TEST(UniquePtr, AccessThroughAnEmptyPointerAsserts) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue
	zoxUniquePtr<Noted> empty;
	EXPECT_EQ(empty.operator->(), nullptr);
	ASSERT_EQ(fake.boxes.size(), 1u) << "no assertion for an empty pointer";
	EXPECT_NE(fake.boxes[0].message.find("Condition: IsValid()"), std::string::npos) << fake.boxes[0].message;
}

}
