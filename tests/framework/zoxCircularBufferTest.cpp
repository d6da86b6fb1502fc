/*
 * Checks a ring whose slot count is a power of two, so that a growing sequence number finds its
 * slot by masking instead of division. The tests cover the rounding of the count, the wrapping of
 * indices, and the construction and destruction of the slots.
 */
#include "framework/zoxCircularBuffer.h"

#include "support/CountedValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct plainSlot_s {
	int32_t sequence;
	float time;
};

// A record that needs constructor arguments, like a packet buffer.
struct packetSlot_s {
	// Without a default constructor, the ring has to pass its extra arguments on to each slot.
	explicit packetSlot_s(uint32_t size) : bytes(size, 0xAB) {}
	std::vector<uint8_t> bytes;
};

TEST(zoxCircularBufferTest, SlotCountIsRoundedUpToAPowerOfTwo) {
	struct size_s {
		uint32_t requested;
		uint32_t count;
	};
	const size_s cases[] = {{100, 128}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}};
	for (const size_s& c : cases) {
		zoxCircularBuffer<plainSlot_s> ring(c.requested);
		EXPECT_EQ(ring.Count(), c.count) << "built for " << c.requested;
		EXPECT_EQ(ring.Mask(), c.count - 1) << "built for " << c.requested;
	}
}

TEST(zoxCircularBufferTest, SequenceNumbersWrapThroughTheMask) {
	zoxCircularBuffer<plainSlot_s> ring(100);
	struct slot_s {
		uint64_t sequence;
		uint32_t slot;
	};
	const slot_s cases[] = {{0, 0}, {127, 127}, {128, 0}, {130, 2}, {0xFFFFFFFFu, 127}, {0x100000005ull, 5}};
	for (const slot_s& c : cases) {
		// Compares addresses, so both indices must name the same slot. With 128 slots the mask is
		// 127: 130 & 127 = 2, and 0x100000005 & 127 = 5.
		EXPECT_EQ(&ring[c.sequence], &ring[c.slot]) << "sequence " << c.sequence;
	}
}

TEST(zoxCircularBufferTest, SlotsAreZeroedOrBuiltFromTheGivenArguments) {
	zoxCircularBuffer<plainSlot_s> plain(4);
	for (uint32_t i = 0; i < plain.Count(); ++i) {
		EXPECT_EQ(plain[i].sequence, 0);
		EXPECT_EQ(plain[i].time, 0.0f);
	}
	zoxCircularBuffer<packetSlot_s> packets(3, 1196u);
	ASSERT_EQ(packets.Count(), 4u);
	for (uint32_t i = 0; i < packets.Count(); ++i) {
		EXPECT_EQ(packets[i].bytes.size(), 1196u);
	}
}

TEST(zoxCircularBufferTest, EverySlotIsDestroyedWithTheRing) {
	CountedValue::ResetCounts();
	{
		zoxCircularBuffer<CountedValue> ring(5, 42);
		// 5 is rounded up to 8 slots, hence 8 live values, and 13 & 7 = 5 is a valid slot.
		EXPECT_EQ(CountedValue::Live(), 8);
		EXPECT_EQ(ring[13].Value(), 42);
	}
	EXPECT_EQ(CountedValue::Live(), 0);
}

}
