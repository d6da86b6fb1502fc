/*
 * Checks a first-in, first-out queue on one thread with scripted steps, and again with several
 * producer threads feeding one consumer. Step tables are replayed on a new queue for each case,
 * while the lifetime tests count references or live instances to see when the queue lets go of a
 * value. In the threaded test each element carries its producer and a sequence number, so the
 * consumer can tell a lost, repeated or reordered element from a queue that is merely empty for
 * the moment.
 */
#include "framework/zoxQueue.h"

#include "framework/zoxSharedPtr.h"
#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Queue, ReleaseOnAnEmptyQueueFindsNothing) {
	zoxQueue<int> queue;
	int out = 42;
	EXPECT_TRUE(queue.IsEmpty());
	EXPECT_FALSE(queue.Release(out));
	EXPECT_EQ(out, 42) << "a failed release wrote its output";
}

struct step_s {
	// Positive: insert that value; 0: release and expect the value in expect.
	int insert;
	// For a release: the value expected, or -1 for "nothing there".
	int expect;
};

struct queueOrderCase_s {
	const char* name;
	std::vector<step_s> steps;
};

// In the interleaved case 4 goes in while 3 is still queued, so the next two releases must give 3
// and then 4.
const queueOrderCase_s kQueueOrderCases[] = {
	{"first in, first out", {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -1}}},
	{"interleaved inserts and releases", {{1, 0}, {0, 1}, {0, -1}, {2, 0}, {3, 0}, {0, 2}, {4, 0}, {0, 3}, {0, 4}, {0, -1}}},
	{"a drained queue takes new elements", {{0, -1}, {7, 0}, {0, 7}, {0, -1}, {8, 0}, {0, 8}}},
};

TEST(Queue, OneThreadReleasesInInsertionOrder) {
	for (const queueOrderCase_s& c : kQueueOrderCases) {
		SCOPED_TRACE(c.name);
		zoxQueue<int> queue;
		for (size_t i = 0; i < c.steps.size(); ++i) {
			const step_s& step = c.steps[i];
			if (step.insert > 0) {
				EXPECT_TRUE(queue.Insert(step.insert));
				continue;
			}
			int out = 0;
			const bool got = queue.Release(out);
			if (step.expect < 0) {
				EXPECT_FALSE(got) << "step " << i << " released " << out << " from a drained queue";
			} else {
				EXPECT_TRUE(got) << "step " << i << " found nothing";
				EXPECT_EQ(out, step.expect) << "step " << i;
			}
		}
	}
}

TEST(Queue, ReleasedValueIsNotKeptAliveByTheQueue) {
	zoxQueue<zoxSharedPtr<int>> queue;
	zoxSharedPtr<int> value(new int(5));
	queue.Insert(value);
	// With the test's own reference gone, a count of 1 after the release means that out is the
	// sole holder and the queue's node has given up its copy.
	value.Reset();
	zoxSharedPtr<int> out;
	ASSERT_TRUE(queue.Release(out));
	EXPECT_EQ(out.GetStrongCount(), 1) << "the node left behind as the stub still holds the value";
}

// Each constructor adds one and the destructor takes one. Assignment leaves the count alone, since
// it neither begins nor ends an object.
struct Live {
	static inline std::atomic<int> count{0};
	Live() { ++count; }
	Live(const Live&) { ++count; }
	Live(Live&&) noexcept { ++count; }
	Live& operator=(const Live&) = default;
	Live& operator=(Live&&) = default;
	~Live() { --count; }
};

TEST(Queue, DestroyingWithUnreadElementsFreesThemAll) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue, so that an assertion is recorded instead of ending the run
	Live::count = 0;
	{
		zoxQueue<Live> queue;
		for (int i = 0; i < 5; ++i) {
			queue.Insert(Live());
		}
		Live out;
		// One of the five elements is taken out, so four are still unread when the scope ends and
		// the queue is destroyed.
		ASSERT_TRUE(queue.Release(out));
	}
	EXPECT_EQ(Live::count.load(), 0) << "unread elements outlived their queue";
	EXPECT_TRUE(fake.boxes.empty()) << "allocator still had nodes handed out: " << fake.boxes[0].message;
}

struct queuedItem_s {
	int producer = -1;
	int sequence = -1;
};

TEST(Queue, ManyProducersOneConsumerLoseNothingAndKeepEachProducersOrder) {
	constexpr int kProducers = 6;
	constexpr int kPerProducer = 20000;
	zoxQueue<queuedItem_s> queue;
	std::atomic<bool> go{false};
	std::vector<std::thread> producers;
	for (int p = 0; p < kProducers; ++p) {
		producers.emplace_back([&queue, &go, p]() {
			// Holds the producers back until all of them exist, so that their inserts overlap
			// instead of running one thread after another.
			while (!go) {
				std::this_thread::yield();
			}
			for (int i = 0; i < kPerProducer; ++i) {
				queue.Insert(queuedItem_s{p, i});
			}
		});
	}

	std::vector<int> nextExpected(kProducers, 0);
	int received = 0;
	int outOfOrder = 0;
	go = true;
	// The consumer runs while the producers insert, so it sees chains that end
	// early between a producer's exchange and its link write.
	while (received < kProducers * kPerProducer) {
		// Both fields start at -1, so a release that reports success without writing its output
		// fails the range check before producer is used as an index.
		queuedItem_s item;
		if (!queue.Release(item)) {
			std::this_thread::yield();
			continue;
		}
		ASSERT_GE(item.producer, 0);
		ASSERT_LT(item.producer, kProducers);
		if (item.sequence != nextExpected[item.producer]) {
			++outOfOrder;
		}
		// The expectation follows the element received, so one gap counts once: 0, 1, 3, 4 gives a
		// single mismatch, at 3.
		nextExpected[item.producer] = item.sequence + 1;
		++received;
	}
	for (std::thread& producer : producers) {
		producer.join();
	}
	// All producers have been joined, so an empty answer here can't be an insert still in
	// progress.
	queuedItem_s extra;
	EXPECT_FALSE(queue.Release(extra)) << "more elements came out than went in";
	EXPECT_EQ(outOfOrder, 0) << "a producer's elements came out of order, lost or twice";
	for (int p = 0; p < kProducers; ++p) {
		EXPECT_EQ(nextExpected[p], kPerProducer) << "producer " << p << " lost elements";
	}
}

}
