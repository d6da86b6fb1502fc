/*
 * Exercises zoxTMap, a hash map that chains nodes in buckets, by checking both lookup results and
 * the layout of its chains. Tests that care about layout add keys with chosen hashes, use FillTo
 * to push the map past a growth step without disturbing the bucket under test, then read that
 * bucket with Chain. The expected orders rest on two rules: a new node goes to the head of its
 * chain, and growth relinks nodes without reversing a chain. Other tests cover key types, node
 * lifetime through the live count of CountedValue, and copies that must stay independent of their
 * source.
 */
#include "framework/zoxTMap.h"
#include "framework/zoxStr.h"

#include "support/CountedValue.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

// A key record whose hash the test chooses, so that keys can be made to share
// buckets before and after growth.
struct chosenKey_s {
	uint32_t hash;
	int id;
	uint32_t GetHashType() const { return hash; }
	// Equality looks at id alone, so a probe finds a node stored under a different hash as long as
	// both hashes fall in the same bucket. The removal test depends on this.
	bool operator==(const chosenKey_s& other) const { return id == other.id; }
};

using chosenMap_t = zoxTMap<int, chosenKey_s>;

// 53 * 97: a multiple of both early bucket counts.
constexpr uint32_t kBothSizes = 53 * 97;

// Lists the ids of one bucket from the head, so the most recently added key comes first: adding 1
// and then 2 gives {2, 1}.
std::vector<int> Chain(const chosenMap_t& map, uint64_t bucket) {
	std::vector<int> ids;
	for (const chosenMap_t::node_t* node = map.Bucket(bucket); node != nullptr; node = node->m_pNext) {
		ids.push_back(node->m_key.id);
	}
	return ids;
}

// Adds keys with ids from 1000 up, hashed away from bucket 5 and 1, until the
// map holds count nodes.
void FillTo(chosenMap_t& map, uint64_t count) {
	// The count includes nodes already in the map. With three present and a target of 41, ids 1000
	// to 1037 are added, with hashes 10 to 47. Hashes never exceed 49, so these nodes keep the
	// same bucket number at 53 and at 97 buckets. Ids from 1000 up cannot equal the small ids the
	// tests pick.
	for (int id = 1000; map.Count() < count; ++id) {
		map.Add(chosenKey_s{uint32_t(10 + id % 40), id}, id);
	}
}

TEST(zoxTMapTest, GrowsThroughThePrimesWhenTheLoadPassesThreeQuarters) {
	struct growth_s {
		uint32_t adds;
		uint64_t size;
	};
	const growth_s cases[] = {
		{0, 53},
		{40, 53},    // the 40th add sees 39/53
		{41, 97},    // the 41st sees 40/53 and grows first
		{73, 97},
		{74, 193},
		{145, 193},
		{146, 389},
	};
	// The load is tested before the new node is counted, so each pair of cases sits on both sides
	// of a step: the 73rd add sees 72/97, about 0.742, and stays, while the 74th sees 73/97, about
	// 0.753, and grows to 193.
	for (const growth_s& c : cases) {
		zoxTMap<int, int32_t> map;
		for (uint32_t i = 0; i < c.adds; ++i) {
			map.Add(int32_t(i), int(i));
		}
		EXPECT_EQ(map.Size(), c.size) << c.adds << " adds";
		EXPECT_EQ(map.Count(), c.adds);
		EXPECT_FLOAT_EQ(map.Load(), float(c.adds) / float(c.size)) << c.adds << " adds";
		for (uint32_t i = 0; i < c.adds; ++i) {
			const int* value = map.Find(int32_t(i));
			ASSERT_NE(value, nullptr) << "key " << i << " lost after " << c.adds << " adds";
			EXPECT_EQ(*value, int(i));
		}
	}
}

TEST(zoxTMapTest, KeepsGrowingPastAHundredThousandBuckets) {
	zoxTMap<int, uint32_t> map;
	const uint32_t adds = 150000;
	for (uint32_t i = 0; i < adds; ++i) {
		map.Add(i, int(i));
	}
	// 150,000 keys outgrow 98317 buckets and then 196613.
	EXPECT_EQ(map.Size(), 393241u);
	EXPECT_LE(map.Load(), 0.75f);
	// The stride samples keys across the whole range, early ones that were moved by many growths
	// as well as late ones.
	for (uint32_t i = 0; i < adds; i += 997) {
		ASSERT_NE(map.Find(i), nullptr) << "key " << i;
		EXPECT_EQ(*map.Find(i), int(i));
	}
}

TEST(zoxTMapTest, DuplicateKeysAreStoredTwiceAndTheLaterOneIsFound) {
	zoxTMap<int, zoxStr> map;
	map.Add(zoxStr("key"), 1);
	map.Add(zoxStr("key"), 2);
	EXPECT_EQ(map.Count(), 2u);
	ASSERT_NE(map.Find(zoxStr("key")), nullptr);
	EXPECT_EQ(*map.Find(zoxStr("key")), 2);

	// One call removes a single node, the one nearest the head, which uncovers the older value 1
	// instead of dropping both.
	EXPECT_TRUE(map.RemoveValue(zoxStr("key")));
	EXPECT_EQ(map.Count(), 1u);
	ASSERT_NE(map.Find(zoxStr("key")), nullptr);
	EXPECT_EQ(*map.Find(zoxStr("key")), 1);

	EXPECT_TRUE(map.RemoveValue(zoxStr("key")));
	EXPECT_FALSE(map.RemoveValue(zoxStr("key")));
	EXPECT_EQ(map.Count(), 0u);
	EXPECT_EQ(map.Load(), 0.0f);
}

TEST(zoxTMapTest, ChainOrderSurvivesGrowth) {
	struct order_s {
		const char* name;
		std::vector<chosenKey_s> added;
		uint64_t bucket;   // the shared bucket once grown to 97
		std::vector<int> chain;
	};
	const order_s cases[] = {
		{"A then B in one bucket", {{5, 1}, {5 + kBothSizes, 2}}, 5, {2, 1}},
		{"three in one bucket", {{5, 1}, {5 + kBothSizes, 2}, {5 + 2 * kBothSizes, 3}}, 5, {3, 2, 1}},
		// Bucket 1 and bucket 45 of 53 meet in bucket 1 of 97: the old buckets
		// are walked in order, whatever order the keys came in.
		{"two old buckets into one", {{1 + 97, 1}, {1, 2}}, 1, {2, 1}},
		{"duplicate keys", {{5, 1}, {5, 1}}, 5, {1, 1}},
	};
	for (const order_s& c : cases) {
		chosenMap_t map;
		for (size_t i = 0; i < c.added.size(); ++i) {
			map.Add(c.added[i], int(i));
		}
		// The 41st node triggers the move from 53 to 97 buckets. In the third case hash 98 is in
		// bucket 45 of 53 and hash 1 in bucket 1, and both give 1 modulo 97. Bucket 1 is moved
		// first, so id 2 leads the merged chain.
		FillTo(map, 41);
		ASSERT_EQ(map.Size(), 97u) << c.name;
		EXPECT_EQ(Chain(map, c.bucket), c.chain) << c.name;
		// The later of equal keys is still the one found.
		ASSERT_NE(map.Find(c.added.back()), nullptr);
		EXPECT_EQ(*map.Find(c.added.back()), int(c.added.size() - 1)) << c.name;
	}
}

TEST(zoxTMapTest, RemovingAnyNodeOfAChainKeepsTheOthersLinked) {
	struct removal_s {
		int removed;
		std::vector<int> chain;
	};
	// The cases take out the head, the middle and the tail of the chain {3, 2, 1}; id 9 is not in
	// the map and must leave the chain as it was.
	const removal_s cases[] = {{3, {2, 1}}, {2, {3, 1}}, {1, {3, 2}}, {9, {3, 2, 1}}};
	for (const removal_s& c : cases) {
		chosenMap_t map;
		for (int id = 1; id <= 3; ++id) {
			map.Add(chosenKey_s{7 + uint32_t(id - 1) * kBothSizes, id}, id);
		}
		FillTo(map, 41);   // grown, so the links were rebuilt by the move
		// The probe carries hash 7 even for ids stored with 7 + 5141 or 7 + 10282. All three reach
		// bucket 7, so the match must come from key equality, not from comparing full hashes.
		map.RemoveValue(chosenKey_s{7, c.removed});
		EXPECT_EQ(Chain(map, 7), c.chain) << "removing " << c.removed;
		for (int id : c.chain) {
			map.RemoveValue(chosenKey_s{7, id});
		}
		EXPECT_TRUE(Chain(map, 7).empty()) << "removing " << c.removed;
		// Of the 41 nodes, the three chained ones are gone in every case, which leaves the 38 from
		// FillTo.
		EXPECT_EQ(map.Count(), 38u);
	}
}

TEST(zoxTMapTest, FindAddReturnsTheExistingValueOrAddsADefault) {
	zoxTMap<int, zoxStr> map;
	int& added = map.FindAdd(zoxStr("fresh"));
	EXPECT_EQ(added, 0);
	EXPECT_EQ(map.Count(), 1u);
	added = 5;
	int& found = map.FindAdd(zoxStr("fresh"));
	// Comparing addresses shows that the second call returned the stored value itself, not an
	// equal copy.
	EXPECT_EQ(&found, &added);
	EXPECT_EQ(found, 5);
	EXPECT_EQ(map.Count(), 1u);
}

TEST(zoxTMapTest, ValuesKeepTheirAddressWhenTheTableGrows) {
	zoxTMap<int, int32_t> map;
	// Callers may hold a pointer to a value across insertions, so growth has to relink the
	// existing nodes; allocating new ones would leave this pointer dangling.
	int* first = &map.Add(0, 10)->m_value;
	for (int32_t i = 1; i < 500; ++i) {
		map.Add(i, i);
	}
	EXPECT_EQ(map.Find(0), first);
}

TEST(zoxTMapTest, TextKeyedMapCanBeSearchedWithPlainText) {
	// The third template argument is the type used for lookups, so Find and FindAdd take plain
	// text while the stored key is a zoxStr.
	zoxTMap<int, zoxStr, const char*> map;
	map.Add(zoxStr("u_colour"), 3);
	map.Add(zoxStr("u_matrix"), 4);
	// A separate buffer makes sure the match comes from the characters and not from a shared
	// literal address.
	char probe[] = "u_matrix";
	ASSERT_NE(map.Find(probe), nullptr);
	EXPECT_EQ(*map.Find(probe), 4);
	EXPECT_EQ(map.Find("U_MATRIX"), nullptr) << "lookups are case-sensitive";
	EXPECT_EQ(map.FindAdd("u_new"), 0);
	EXPECT_EQ(map.Count(), 3u);
}

TEST(zoxTMapTest, PointerAndTextPointerKeys) {
	// Only the addresses serve as keys; the ints are never read, so they need no initial values.
	int objects[3];
	zoxTMap<int, int*> byAddress;
	for (int i = 0; i < 3; ++i) {
		byAddress.Add(&objects[i], i);
	}
	for (int i = 0; i < 3; ++i) {
		ASSERT_NE(byAddress.Find(&objects[i]), nullptr);
		EXPECT_EQ(*byAddress.Find(&objects[i]), i);
	}

	static const char name[] = "OnShutdown";
	zoxTMap<int, const char*> byName;
	byName.Add(name, 1);
	char sameText[] = "OnShutdown";
	ASSERT_NE(byName.Find(sameText), nullptr) << "text keys compare the text, not the pointer";
	// EXPECT_EQ on two char pointers compares addresses, so this proves the node holds the pointer
	// given to Add. The text must therefore outlive the map's use of it.
	EXPECT_EQ(byName.FindNode(sameText)->m_key, name) << "only the pointer is stored";
}

// The bucket of a node is its hash modulo the bucket count at every size, for
// 32-bit hashes (the edges of the range among them) and for the 64-bit hashes
// of pointers, and every key is found again.
TEST(zoxTMapTest, EveryNodeSitsInTheBucketOfItsHashAtEverySize) {
	chosenMap_t chosen;
	zoxTMap<int, const int*> byAddress;
	// Static storage keeps this large array off the stack and gives 70,000 distinct addresses to
	// use as keys.
	static int objects[70000];
	const uint32_t edges[] = {0u, 1u, 52u, 53u, 96u, 97u, 98316u, 98317u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu,
		0xFFFFFFFFu};
	uint32_t state = 12345u;
	int id = 0;
	for (uint32_t hash : edges) {
		// Ids start at 0 here, so each edge key's id equals its index in edges, which the check
		// below uses to rebuild the key.
		chosen.Add(chosenKey_s{hash, id}, id);
		++id;
	}
	// A failed ASSERT inside this lambda returns from the lambda only; the test body carries on
	// with its loop.
	const auto check = [&](const char* when) {
		for (uint64_t bucket = 0; bucket < chosen.Size(); ++bucket) {
			for (const chosenMap_t::node_t* node = chosen.Bucket(bucket); node; node = node->m_pNext) {
				ASSERT_EQ(node->m_qwHash % chosen.Size(), bucket) << when << ": hash " << node->m_qwHash;
			}
		}
		for (uint64_t bucket = 0; bucket < byAddress.Size(); ++bucket) {
			for (auto* node = byAddress.Bucket(bucket); node; node = node->m_pNext) {
				ASSERT_EQ(node->m_qwHash % byAddress.Size(), bucket) << when << ": pointer hash " << node->m_qwHash;
			}
		}
		for (int edge = 0; edge < int(std::size(edges)); ++edge) {
			ASSERT_NE(chosen.Find(chosenKey_s{edges[edge], edge}), nullptr) << when << ": edge hash " << edges[edge];
		}
	};
	uint64_t lastSize = 0;
	for (int i = 0; i < 70000; ++i, ++id) {
		// Unsigned arithmetic wraps modulo 2^32, so the fixed start value gives the same spread of
		// hashes on every run. A repeated hash would do no harm, because the ids differ.
		state = state * 1664525u + 1013904223u;
		chosen.Add(chosenKey_s{state, id}, id);
		byAddress.Add(&objects[i], i);
		// lastSize starts at 0, so the first pass also checks the initial table. The chosen map is
		// ahead by the 12 edge keys, so it grows first and the pointer map is checked while still
		// close to its own growth point.
		if (chosen.Size() != lastSize) {
			lastSize = chosen.Size();
			check("after growing");
		}
	}
	EXPECT_EQ(chosen.Size(), 98317u);
	check("at the last size");
	for (int i = 0; i < 70000; i += 997) {
		ASSERT_NE(byAddress.Find(&objects[i]), nullptr) << "object " << i;
		EXPECT_EQ(*byAddress.Find(&objects[i]), i);
	}
}

TEST(zoxTMapTest, EmptyDestroysEveryNodeAndKeepsTheBuckets) {
	CountedValue::ResetCounts();
	{
		zoxTMap<CountedValue, int32_t> map;
		for (int32_t i = 0; i < 50; ++i) {
			map.Add(i, CountedValue(i));
		}
		ASSERT_EQ(map.Size(), 97u);
		map.Empty();
		EXPECT_EQ(map.Count(), 0u);
		EXPECT_EQ(map.Load(), 0.0f);
		EXPECT_EQ(map.Size(), 97u);
		EXPECT_EQ(map.Find(3), nullptr);
		// With no live values left after Empty, the kept buckets cannot be holding on to old
		// nodes.
		EXPECT_EQ(CountedValue::Live(), 0);
		EXPECT_TRUE(map.begin() == map.end());
		// Leaves one node in the map, so that the destructor has something to destroy when the
		// scope ends.
		map.Add(3, CountedValue(30));
	}
	EXPECT_EQ(CountedValue::Live(), 0) << "the destructor must destroy every node";
}

TEST(zoxTMapTest, IterationWalksBucketsInOrderThenEachChain) {
	chosenMap_t map;
	map.Add(chosenKey_s{9, 1}, 0);
	map.Add(chosenKey_s{2, 2}, 0);
	map.Add(chosenKey_s{9 + 53, 3}, 0);
	map.Add(chosenKey_s{52, 4}, 0);
	std::vector<int> ids;
	for (const chosenMap_t::node_t& node : map) {
		ids.push_back(node.m_key.id);
	}
	// Hash 62 is 9 modulo 53, so id 3 joins id 1 in bucket 9 and, being newer, comes before it.
	// Hash 52 lands in the last bucket, which the walk must still reach.
	EXPECT_EQ(ids, (std::vector<int>{2, 3, 1, 4}));
}

TEST(zoxTMapTest, CopyKeepsEveryChainsOrderAndIsDeep) {
	CountedValue::ResetCounts();
	{
		chosenMap_t source;
		for (int id = 1; id <= 3; ++id) {
			source.Add(chosenKey_s{5 + uint32_t(id) * kBothSizes, id}, id);
		}
		FillTo(source, 60);

		chosenMap_t copy;
		// Gives the destination a node of its own that Copy has to discard. FillTo uses no id 77,
		// so finding it later could only mean that the old node survived.
		copy.Add(chosenKey_s{1, 77}, 77);
		copy.Copy(source);
		EXPECT_EQ(copy.Size(), source.Size());
		EXPECT_EQ(copy.Count(), source.Count());
		EXPECT_EQ(copy.Load(), source.Load());
		for (uint64_t bucket = 0; bucket < source.Size(); ++bucket) {
			EXPECT_EQ(Chain(copy, bucket), Chain(source, bucket)) << "bucket " << bucket;
		}
		EXPECT_EQ(copy.Find(chosenKey_s{1, 77}), nullptr) << "the old nodes must go";

		const chosenKey_s second{5 + 2 * kBothSizes, 2};
		const chosenKey_s third{5 + 3 * kBothSizes, 3};
		ASSERT_NE(copy.Find(second), nullptr);
		*copy.Find(second) = 200;
		EXPECT_EQ(*source.Find(second), 2) << "the copy must not share nodes";
		EXPECT_TRUE(copy.RemoveValue(third));
		EXPECT_NE(source.Find(third), nullptr);

		zoxTMap<CountedValue, int32_t> values;
		values.Add(1, CountedValue(1));
		zoxTMap<CountedValue, int32_t> valuesCopy(values);
		valuesCopy = values;
		// One value in each map. The node made by the copy constructor must be destroyed by the
		// assignment, otherwise the count would be 3.
		EXPECT_EQ(CountedValue::Live(), 2);
	}
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST(zoxTMapTest, CopyIntoItselfChangesNothing) {
	chosenMap_t map;
	for (int id = 1; id <= 3; ++id) {
		map.Add(chosenKey_s{5 + uint32_t(id) * kBothSizes, id}, id);
	}
	const std::vector<int> before = Chain(map, 5);
	// Copy discards the destination's nodes, so without a guard for the same object the source
	// would be lost before it was read.
	map.Copy(map);
	EXPECT_EQ(Chain(map, 5), before);
	EXPECT_EQ(map.Count(), 3u);
}

}

// A map that has held nothing shares one empty table: every read answers as
// for an empty map of 53 buckets, and a copy of it, or a map emptied into it,
// takes its own table at its first insertion without touching the others.
TEST(zoxTMapTest, AMapThatHasHeldNothingReadsEmptyAndCopiesApart) {
	zoxTMap<int, int> fresh;
	EXPECT_EQ(fresh.Size(), 53u);
	EXPECT_EQ(fresh.Count(), 0u);
	EXPECT_EQ(fresh.Find(7), nullptr);
	EXPECT_FALSE(fresh.RemoveValue(7));
	EXPECT_EQ(fresh.begin(), fresh.end());
	EXPECT_EQ(fresh.Bucket(0), nullptr);
	fresh.Empty();
	fresh.Resize();

	zoxTMap<int, int> copy(fresh);
	zoxTMap<int, int> assigned;
	assigned.Add(1, 10);
	// Unlike the copy above, this map already holds a node, so the assignment has to drop it as
	// well as take on the empty state.
	assigned = fresh;
	EXPECT_EQ(assigned.Count(), 0u);
	EXPECT_EQ(assigned.Find(1), nullptr);
	copy.Add(2, 20);
	assigned.Add(3, 30);
	// Inserts through FindAdd rather than Add, so both ways of inserting are tried on a map that
	// has held nothing.
	fresh.FindAdd(4) = 40;
	EXPECT_EQ(fresh.Count(), 1u);
	EXPECT_EQ(copy.Count(), 1u);
	EXPECT_EQ(assigned.Count(), 1u);
	ASSERT_NE(fresh.Find(4), nullptr);
	EXPECT_EQ(*fresh.Find(4), 40);
	EXPECT_EQ(fresh.Find(2), nullptr) << "an insertion into a copy reached the shared table";
	EXPECT_EQ(copy.Find(3), nullptr);
	EXPECT_EQ(*copy.Find(2), 20);
	EXPECT_EQ(*assigned.Find(3), 30);
	// Created after the three insertions, so a node wrongly written into the shared empty table
	// would be visible here.
	zoxTMap<int, int> later;
	EXPECT_EQ(later.Find(2), nullptr) << "a new map sees another's nodes";
}
