/*
 * Exercises zoxLinklist, a ring whose nodes sit inside the items they link and lead back to them
 * through Owner. A head node without an owner closes the ring, so an empty list is a head that is
 * its own neighbour both ways. Most tests build a list, change it and read it with Walk, and
 * several also use WalkBackwards, because a wrong back link does not show when reading forwards.
 */
#include "framework/zoxLinklist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The node receives the address of its item, so an item must not move while its node is in use.
struct linkedItem_s {
	explicit linkedItem_s(int id) : id(id), node(this) {}
	int id;
	zoxLinklist<linkedItem_s> node;
};

std::vector<int> Walk(const zoxLinklist<linkedItem_s>& head) {
	std::vector<int> ids;
	// The walk ends on coming back to the head, whose Owner is null and so must not be read.
	for (zoxLinklist<linkedItem_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		ids.push_back(node->Owner()->id);
	}
	return ids;
}

std::vector<int> WalkBackwards(const zoxLinklist<linkedItem_s>& head) {
	std::vector<int> ids;
	for (zoxLinklist<linkedItem_s>* node = head.PrevNode(); node != &head; node = node->PrevNode()) {
		ids.push_back(node->Owner()->id);
	}
	return ids;
}

TEST(zoxLinklistTest, NewNodeIsAnEmptyRing) {
	zoxLinklist<linkedItem_s> head;
	EXPECT_TRUE(head.IsListEmpty());
	EXPECT_EQ(head.NextNode(), &head);
	EXPECT_EQ(head.PrevNode(), &head);
	EXPECT_EQ(head.Owner(), nullptr);
}

// AddToList places a node directly behind the head, so adding 1, 2 and 3 gives 1, then 2 1, then 3
// 2 1.
TEST(zoxLinklistTest, WalkVisitsTheMostRecentlyAddedFirst) {
	zoxLinklist<linkedItem_s> head;
	linkedItem_s a(1), b(2), c(3);
	a.node.AddToList(head);
	b.node.AddToList(head);
	c.node.AddToList(head);
	EXPECT_EQ(Walk(head), (std::vector<int>{3, 2, 1}));
	EXPECT_EQ(WalkBackwards(head), (std::vector<int>{1, 2, 3}));
	EXPECT_FALSE(head.IsListEmpty());
}

// A run inserted at once lands where AddToList of each after the one before
// would put it, read either way round, at the head of an empty list, after
// a middle node and after the last.
TEST(zoxLinklistTest, ARunInsertedAtOnceLandsWhereOneByOneWould) {
	struct runCase_s {
		const char* name;
		int before;      // nodes 1..before in the list first
		int after;       // the run goes after node `after` (0: the head)
		std::vector<int> expected;
	};
	const runCase_s cases[] = {
		{"IntoAnEmptyList", 0, 0, {7, 8, 9}},
		{"AfterTheHead", 2, 0, {7, 8, 9, 2, 1}},
		{"AfterAMiddleNode", 3, 2, {3, 2, 7, 8, 9, 1}},
		{"AfterTheLast", 2, 1, {2, 1, 7, 8, 9}},
	};
	for (const runCase_s& c : cases) {
		zoxLinklist<linkedItem_s> head;
		// Holding the items by pointer keeps their addresses, and so the links, intact when the
		// vector grows.
		std::vector<std::unique_ptr<linkedItem_s>> listed;
		for (int id = 1; id <= c.before; ++id) {
			listed.push_back(std::make_unique<linkedItem_s>(id));
			listed.back()->node.AddToList(head);
		}
		// Ids start at 1, so node `after` is at index after - 1. With three nodes listed as 3 2 1,
		// a run placed after node 2 gives 3 2 7 8 9 1.
		zoxLinklist<linkedItem_s>& where = c.after == 0 ? head : listed[static_cast<size_t>(c.after - 1)]->node;
		linkedItem_s a(7), b(8), d(9);
		zoxLinklist<linkedItem_s>* run[] = {&a.node, &b.node, &d.node};
		zoxLinklist<linkedItem_s>::InsertRunAfter(where, run, 3);
		EXPECT_EQ(Walk(head), c.expected) << c.name;
		std::vector<int> backwards(c.expected.rbegin(), c.expected.rend());
		EXPECT_EQ(WalkBackwards(head), backwards) << c.name;
	}
}

TEST(zoxLinklistTest, RemovingKeepsTheRingWhole) {
	struct removal_s {
		int removed;
		std::vector<int> expected;
	};
	const removal_s cases[] = {
		{1, {3, 2}},
		{2, {3, 1}},
		{3, {2, 1}},
	};
	for (const removal_s& c : cases) {
		zoxLinklist<linkedItem_s> head;
		linkedItem_s items[] = {linkedItem_s(1), linkedItem_s(2), linkedItem_s(3)};
		for (linkedItem_s& item : items) {
			item.node.AddToList(head);
		}
		linkedItem_s& removed = items[c.removed - 1];
		removed.node.Remove();
		EXPECT_EQ(Walk(head), c.expected) << "removing " << c.removed;
		EXPECT_EQ(WalkBackwards(head), std::vector<int>(c.expected.rbegin(), c.expected.rend()));
		// A removed node becomes a ring of its own, which is what makes the second Remove below
		// harmless.
		EXPECT_EQ(removed.node.NextNode(), &removed.node);
		EXPECT_EQ(removed.node.PrevNode(), &removed.node);
		removed.node.Remove();   // unlinked: nothing changes
		EXPECT_EQ(Walk(head), c.expected);
	}
}

TEST(zoxLinklistTest, RemovingEveryNodeEmptiesTheList) {
	zoxLinklist<linkedItem_s> head;
	linkedItem_s a(1), b(2);
	a.node.AddToList(head);
	b.node.AddToList(head);
	a.node.Remove();
	b.node.Remove();
	EXPECT_TRUE(head.IsListEmpty());
}

// AddToList first unlinks the node from the list it is in, so the old list keeps only 2 and stays
// a whole ring.
TEST(zoxLinklistTest, AddingALinkedNodeMovesItToTheOtherList) {
	zoxLinklist<linkedItem_s> first, second;
	linkedItem_s a(1), b(2);
	a.node.AddToList(first);
	b.node.AddToList(first);
	a.node.AddToList(second);
	EXPECT_EQ(Walk(first), std::vector<int>{2});
	EXPECT_EQ(Walk(second), std::vector<int>{1});
}

TEST(zoxLinklistTest, DestroyedNodeLeavesItsList) {
	zoxLinklist<linkedItem_s> head;
	linkedItem_s a(1);
	a.node.AddToList(head);
	{
		// The destructor unlinks b at the closing brace; otherwise the head would still point at a
		// dead object.
		linkedItem_s b(2);
		b.node.AddToList(head);
	}
	EXPECT_EQ(Walk(head), std::vector<int>{1});
}

}
