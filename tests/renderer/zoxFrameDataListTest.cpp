/*
 * Checks the linked lists whose nodes live in the render command list's frame arenas, with the
 * fixture supplying that command list as `list`. GetNewItem builds an item in the arena of the
 * current index and appends it, and Swap moves recording to the other index, so the tests note the
 * index before they add or swap. The per-index list keeps one head for each index and cleans up
 * after itself, while the single list has one head and relies on its user. CountedValue's live
 * count shows whether constructions and destructions balance.
 */
#include "renderer/zoxFrameDataList.h"

#include "support/CountedValue.h"
#include "support/FakePlatformApp.h"
#include "zoxRenderTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using FrameDataListTest = RenderCommandListFixture;

// Has no constructor or default member values, so its fields are zero only if the list
// value-initialises the item.
struct plainRecord_s {
	int32_t count;
	float weight;
	void* owner;
};

// Fits only lists whose ForEach takes just a callable; the per-index list also wants an index, so
// its test gathers values itself.
template <typename List>
std::vector<int> Values(const List& frameList) {
	std::vector<int> values;
	frameList.ForEach([&](const CountedValue& value) { values.push_back(value.Value()); });
	return values;
}

TEST_F(FrameDataListTest, SingleListKeepsItemsInOrderInTheCurrentArena) {
	CountedValue::ResetCounts();
	for (int count : {1, 2, 3, 7}) {
		SCOPED_TRACE(std::to_string(count) + " items");
		zoxFrameSingleDataList<CountedValue> frameList;
		std::vector<int> expected;
		// Read again on each pass, because the Swap at the end of the loop makes the next count
		// record into the other arena.
		const int32_t index = list.GetCurrentIndex();
		const uint8_t* base = list.GetArenaBase(index);
		for (int i = 0; i < count; ++i) {
			CountedValue* item = frameList.GetNewItem(i * 3);
			EXPECT_EQ(item->Value(), i * 3);
			EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % alignof(CountedValue), 0u);
			const uint8_t* address = reinterpret_cast<const uint8_t*>(item);
			EXPECT_TRUE(address >= base && address < base + zoxRenderCommandList::ARENA_SIZE)
				<< "node outside the current frame arena";
			expected.push_back(i * 3);
		}
		EXPECT_EQ(Values(frameList), expected);
		// From two items on, the head and the last node differ, so a stale tail shows up: with
		// three items the head's pTail must be the third node, not the second.
		if (count >= 2) {
			zoxFrameDataNode<CountedValue>* last = frameList.GetHead();
			while (last->pNext) {
				last = last->pNext;
			}
			EXPECT_EQ(frameList.GetHead()->pTail, last) << "the head's tail is not the last node";
		}
		// The single list never destroys its items; its owner does.
		frameList.ForEach([](CountedValue& value) { value.~CountedValue(); });
		// Must follow the destructor calls, since the items are reached through the head that this
		// clears.
		frameList.Empty();
		EXPECT_TRUE(frameList.IsEmpty());
		list.Swap();
	}
	EXPECT_EQ(CountedValue::Live(), 0);
}

// A list of pointers can hold each object in its node's own block: one
// arena step per item, the items in order, each object built in place.
TEST_F(FrameDataListTest, APointerListHoldsEachObjectInItsNodesBlock) {
	CountedValue::ResetCounts();
	zoxFrameSingleDataList<CountedValue*> frameList;
	const int32_t index = list.GetCurrentIndex();
	const uint8_t* base = list.GetArenaBase(index);
	std::vector<CountedValue*> made;
	for (int i = 0; i < 5; ++i) {
		const int32_t before = list.GetOffset(index);
		CountedValue* object = frameList.GetNewItemHolding<CountedValue>(i * 7);
		// A separate allocation for the object would move the offset further than one alignment
		// unit.
		const int32_t step = list.GetOffset(index) - before;
		EXPECT_EQ(step, static_cast<int32_t>(zoxRenderCommandList::ALLOCATION_ALIGNMENT)) << "one step for node and object";
		const uint8_t* node = reinterpret_cast<const uint8_t*>(frameList.GetHead());
		const uint8_t* address = reinterpret_cast<const uint8_t*>(object);
		EXPECT_TRUE(address >= base + before && address + sizeof(CountedValue) <= base + before + step)
			<< "the object lies in the step it was given";
		EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % alignof(CountedValue), 0u);
		EXPECT_EQ(object->Value(), i * 7);
		// Appending leaves the head where it is, so only on the first pass is it the node just
		// allocated.
		if (i == 0) {
			EXPECT_EQ(node, base + before) << "the first node starts the block";
		}
		made.push_back(object);
	}
	std::vector<CountedValue*> listed;
	frameList.ForEach([&](CountedValue* object) { listed.push_back(object); });
	// Compares addresses, so the list must hand back the very objects it built, not equal copies.
	EXPECT_EQ(listed, made);
	EXPECT_EQ(CountedValue::Live(), 5);
	frameList.ForEach([](CountedValue* object) { object->~CountedValue(); });
	frameList.Empty();
	list.Swap();
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST_F(FrameDataListTest, ItemsWithoutArgumentsAreValueInitialised) {
	// Dirty the start of the arena, then come back to it after two swaps.
	const int32_t index = list.GetCurrentIndex();
	void* dirty = list.AllocateFromFrameData(1024);
	std::memset(dirty, 0xA5, 1024);
	list.Swap();
	list.Swap();
	// Back on the dirtied arena, a count left uninitialised would read as 0xA5A5A5A5; on the other
	// arena the zero checks would prove little, so the test stops here.
	ASSERT_EQ(list.GetCurrentIndex(), index);

	zoxFrameSingleDataList<plainRecord_s> frameList;
	const plainRecord_s* item = frameList.GetNewItem();
	EXPECT_EQ(item->count, 0);
	EXPECT_EQ(item->weight, 0.0f);
	EXPECT_EQ(item->owner, nullptr);

	const plainRecord_s* given = frameList.GetNewItem(4, 0.5f, nullptr);
	EXPECT_EQ(given->count, 4);
	EXPECT_EQ(given->weight, 0.5f);
}

TEST_F(FrameDataListTest, BrokenListIsReportedAndStillAppendsAtTheEnd) {
	struct brokenCase_s {
		const char* name;
		// The line number the report must carry, which also selects the list under test: 241 means
		// the single list, otherwise the per-index one.
		int line;
	};
	const brokenCase_s cases[] = {{"single list", 241}, {"per-index list", 95}};
	for (const brokenCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		// Made anew for each case, so the count of boxes below covers one broken list only.
		ScopedFakePlatformApp scope;
		scope.app.nextAnswer = 1; // "Continue"
		zoxFrameSingleDataList<CountedValue> single;
		zoxFrameDataList<CountedValue> perIndex;
		// Points at the head slot rather than the node, because the slot is still null until the
		// first add. No Swap happens in this test, so the per-index slot stays the one being
		// appended to.
		zoxFrameDataNode<CountedValue>** head =
			c.line == 241 ? &single.m_pHead : &perIndex.m_pHeads[list.GetCurrentIndex()];
		auto add = [&](int value) {
			if (c.line == 241) {
				single.GetNewItem(value);
			} else {
				perIndex.GetNewItem(value);
			}
		};
		add(1);
		add(2);
		add(3);
		(*head)->pTail = nullptr; // the head has a successor but lost its tail
		add(4);

		// Stops the test when no box was recorded, as the next line reads the first one.
		ASSERT_EQ(scope.app.boxes.size(), 1u);
		const std::string& message = scope.app.boxes[0].message;
		EXPECT_NE(message.find("Condition: pOldHead->pTail"), std::string::npos) << message;
		EXPECT_NE(message.find("File: renderer/frameDataList"), std::string::npos) << message;
		// The newline ends the number, so 95 cannot match a longer one such as 950.
		EXPECT_NE(message.find("Line: " + std::to_string(c.line) + "\n"), std::string::npos) << message;

		std::vector<int> values;
		// Follows pNext by hand so that one loop serves both lists. Had the fourth item been
		// linked straight after the head, 2 and 3 would be missing here.
		for (zoxFrameDataNode<CountedValue>* node = *head; node; node = node->pNext) {
			values.push_back(node->Get()->Value());
		}
		EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4}));
		// Does nothing in the per-index case, where the single list is empty and the other list's
		// destructor handles the items.
		single.ForEach([](CountedValue& value) { value.~CountedValue(); });
	}
}

TEST_F(FrameDataListTest, PerIndexListAppendsToTheRecordingIndexAndDestroysItsItems) {
	CountedValue::ResetCounts();
	{
		zoxFrameDataList<CountedValue> frameList;
		const int32_t first = list.GetCurrentIndex();
		frameList.GetNewItem(1);
		frameList.GetNewItem(2);
		list.Swap();
		frameList.GetNewItem(3);

		std::vector<int> firstValues;
		frameList.ForEach(first, [&](const CountedValue& value) { firstValues.push_back(value.Value()); });
		std::vector<int> secondValues;
		// The indices are 0 and 1, so the xor gives the one that Swap moved to.
		frameList.ForEach(first ^ 1, [&](const CountedValue& value) { secondValues.push_back(value.Value()); });
		EXPECT_EQ(firstValues, (std::vector<int>{1, 2}));
		EXPECT_EQ(secondValues, std::vector<int>{3});

		// The owner reads the index being executed and clears it.
		const int32_t executing = (list.IsEnabled() ? 1 : 0) ^ list.GetCurrentIndex();
		EXPECT_EQ(executing, first);
		frameList.DestroyItems(executing);
		EXPECT_EQ(frameList.GetHead(executing), nullptr);
		// Items 1 and 2 are gone; item 3, under the other index, is left for the destructor at the
		// end of this block.
		EXPECT_EQ(CountedValue::Live(), 1);
	}
	EXPECT_EQ(CountedValue::Live(), 0) << "the destructor left items of a head alive";
}

}
