/*
 * Checks which reference changes an intrusive pointer makes on its object, and in what order.
 * Counted writes each change to a log, and a table of operations runs on fresh slots so that the
 * whole sequence is compared as well as the final counts. Further types stand for an object that
 * deletes itself at zero, counting through a separate adaptor, and conversion from a derived type.
 */
#include "framework/zoxRefCountPtr.h"

#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its own references and records every change with its name, so that
// a test sees the order in which the pointer adds and removes.
struct Counted {
	explicit Counted(const char* name, std::vector<std::string>& log) : m_name(name), m_log(log) {}
	int AddRef() {
		m_log.push_back(std::string("+") + m_name);
		return ++m_refCount;
	}
	int RemoveRef() {
		m_log.push_back(std::string("-") + m_name);
		return --m_refCount;
	}
	const char* m_name;
	// A reference, so that several objects write into one log and their changes keep their true
	// order. The log must outlive the objects.
	std::vector<std::string>& m_log;
	int m_refCount = 0;
};

struct refCountSlots_s {
	// Declared first because x and y bind to it. Members are destroyed in reverse order, so the
	// pointers go before the objects they refer to, and the log goes last.
	std::vector<std::string> log;
	Counted x{"x", log};
	Counted y{"y", log};
	zoxRefCountPtr<Counted> p;
	zoxRefCountPtr<Counted> q;
};

struct assignCase_s {
	const char* name;
	void (*steps)(refCountSlots_s& s);
	// What happened after p = x (which logs "+x" first).
	std::vector<std::string> log;
	int xCount;
	int yCount;
};

// For example, p holds x and is then given y: the setup logs +x, the assignment logs +y and then
// -x, and the counts end at 0 for x and 1 for y.
const assignCase_s kAssignCases[] = {
	{"holding one reference", [](refCountSlots_s&) {}, {"+x"}, 1, 0},
	{"copy adds", [](refCountSlots_s& s) { s.q = s.p; }, {"+x", "+x"}, 2, 0},
	{"copy construction adds", [](refCountSlots_s& s) { zoxRefCountPtr<Counted> copy(s.p); s.q = std::move(copy); }, {"+x", "+x"}, 2, 0},
	{"move hands over", [](refCountSlots_s& s) { s.q = std::move(s.p); }, {"+x"}, 1, 0},
	{"assignment adds the new before removing the old", [](refCountSlots_s& s) { s.p = &s.y; }, {"+x", "+y", "-x"}, 0, 1},
	{"self assignment adds before it removes",
		[](refCountSlots_s& s) {
			// A second name for the same pointer makes source and target one object, without a
			// literal s.p = s.p that compilers may warn about.
			auto& same = s.p;
			s.p = same;
		},
		{"+x", "+x", "-x"}, 1, 0},
	{"assigning the same object adds before it removes", [](refCountSlots_s& s) { s.p = &s.x; }, {"+x", "+x", "-x"}, 1, 0},
	{"null assignment removes", [](refCountSlots_s& s) { s.p = nullptr; }, {"+x", "-x"}, 0, 0},
	{"null pointers never reach the adaptor",
		[](refCountSlots_s& s) {
			zoxRefCountPtr<Counted> empty;
			zoxRefCountPtr<Counted> other(empty);
			s.q = other;
			s.q = nullptr;
		},
		{"+x"}, 1, 0},
	{"destruction removes",
		[](refCountSlots_s& s) {
			// The pointer ends with the lambda, so its removal is already in the log when the test
			// compares it.
			zoxRefCountPtr<Counted> scoped(&s.y);
		},
		{"+x", "+y", "-y"}, 1, 0},
	// The caller added the reference adopted itself, out of the adaptor's sight.
	{"adopting takes over a reference and removes the old",
		[](refCountSlots_s& s) {
			// Raising the field directly leaves no +y in the log, so an AddRef made by Adopt would
			// show up as an extra entry.
			s.y.m_refCount += 1;
			s.p.Adopt(&s.y);
		},
		{"+x", "-x"}, 0, 1},
	{"adopting into an empty pointer removes nothing",
		[](refCountSlots_s& s) {
			s.y.m_refCount += 1;
			s.q.Adopt(&s.y);
		},
		{"+x"}, 1, 1},
};

TEST(RefCountPtr, AddsAndRemovesReferencesInTheSafeOrder) {
	for (const assignCase_s& c : kAssignCases) {
		SCOPED_TRACE(c.name);
		refCountSlots_s s;
		s.p = &s.x;
		c.steps(s);
		EXPECT_EQ(s.log, c.log);
		EXPECT_EQ(s.x.m_refCount, c.xCount) << "count of x";
		EXPECT_EQ(s.y.m_refCount, c.yCount) << "count of y";
		// Clearing both pointers must bring both counts back to 0, which shows that each remaining
		// reference belonged to p or q.
		s.p = nullptr;
		s.q = nullptr;
		EXPECT_EQ(s.x.m_refCount, 0) << "references of x leaked";
		EXPECT_EQ(s.y.m_refCount, 0) << "references of y leaked";
	}
}

// An object whose last reference ends it, as the render hardware's resources do.
struct SelfDeleting {
	static inline int destroyed = 0;
	int m_refCount = 0;
	void AddRef() { ++m_refCount; }
	void RemoveRef() {
		if (--m_refCount == 0) {
			// The object is gone after this, so nothing may touch its members once RemoveRef has
			// returned from the last reference.
			delete this;
		}
	}
	~SelfDeleting() { ++destroyed; }
};

TEST(RefCountPtr, SelfAssignmentOfTheLastReferenceKeepsTheObject) {
	SelfDeleting::destroyed = 0;
	zoxRefCountPtr<SelfDeleting> p(new SelfDeleting);
	auto& same = p;
	// The pointer holds the one reference. Adding first takes the count through 1, 2, 1; removing
	// first would reach 0 and delete the object while it is being assigned.
	p = same;
	p = p.Get();
	EXPECT_EQ(SelfDeleting::destroyed, 0) << "self assignment dropped the last reference first";
	EXPECT_EQ(p->m_refCount, 1);
	p = nullptr;
	EXPECT_EQ(SelfDeleting::destroyed, 1);
}

// An adaptor other than the object's own methods, as the renderer's resources use.
struct ExternalCount {
	int count = 0;
};
// Steps of 10 show that the pointer went through this adaptor: two pointers give 20, where plain
// counting would give 2.
struct ExternalAdaptor {
	static void AddRef(ExternalCount* object) { object->count += 10; }
	static void RemoveRef(ExternalCount* object) { object->count -= 10; }
};

TEST(RefCountPtr, GoesThroughTheAdaptorItNames) {
	ExternalCount object;
	{
		zoxRefCountPtr<ExternalCount, ExternalAdaptor> p(&object);
		zoxRefCountPtr<ExternalCount, ExternalAdaptor> q(p);
		EXPECT_EQ(object.count, 20);
	}
	EXPECT_EQ(object.count, 0);
}

struct DerivedCounted : Counted {
	using Counted::Counted;
};

TEST(RefCountPtr, ConvertsFromADerivedPointerWithItsOwnReference) {
	std::vector<std::string> log;
	DerivedCounted derived("d", log);
	zoxRefCountPtr<DerivedCounted> d(&derived);
	// Both pointers hold the object at once, so the conversion has to add a reference of its own
	// rather than take over the one in d.
	zoxRefCountPtr<Counted> base(d);
	EXPECT_EQ(derived.m_refCount, 2);
	EXPECT_TRUE(base == d);
}

TEST(RefCountPtr, AccessThroughANullPointerAsserts) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue
	zoxRefCountPtr<Counted> empty;
	// Called by name so that the null result can be compared without being dereferenced. The
	// Continue answer lets the call return after its assertion.
	EXPECT_EQ(empty.operator->(), nullptr);
	ASSERT_EQ(fake.boxes.size(), 1u) << "no assertion for a null pointer";
	EXPECT_NE(fake.boxes[0].message.find("Condition: IsValid()"), std::string::npos) << fake.boxes[0].message;
}

}
