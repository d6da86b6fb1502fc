/*
 * Checks the return value and the stored result of each zoxAtomic operation on one thread, then
 * lets several threads update one counter to show that no update is lost.
 */
#include "framework/zoxAtomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(zoxAtomic, IntegerOperationsReturnTheDocumentedValue) {
	// Increment, Decrement and Add return the new value, while the exchanges return the old one. A
	// compare-exchange therefore succeeded exactly when the returned value equals the expected
	// one, as the hit and miss cases show.
	struct {
		const char* name;
		int32_t start;
		int32_t (*operation)(volatile int32_t*);
		int32_t returned;
		int32_t stored;
	} const cases[] = {
		{"Increment 0", 0, [](volatile int32_t* t) { return zoxAtomic::Increment(t); }, 1, 1},
		{"Decrement 1", 1, [](volatile int32_t* t) { return zoxAtomic::Decrement(t); }, 0, 0},
		{"Add -5 to 2", 2, [](volatile int32_t* t) { return zoxAtomic::Add(t, -5); }, -3, -3},
		{"Exchange 9 for 4", 4, [](volatile int32_t* t) { return zoxAtomic::Exchange(t, 9); }, 4, 9},
		{"CompareExchange hit", 3, [](volatile int32_t* t) { return zoxAtomic::CompareExchange(t, 7, 3); }, 3, 7},
		{"CompareExchange miss", 4, [](volatile int32_t* t) { return zoxAtomic::CompareExchange(t, 7, 3); }, 4, 4},
	};
	for (const auto& c : cases) {
		volatile int32_t target = c.start;
		EXPECT_EQ(c.operation(&target), c.returned) << c.name;
		EXPECT_EQ(target, c.stored) << c.name;
	}
}

TEST(zoxAtomic, PointerExchanges) {
	int a = 0;
	int b = 0;
	void* volatile target = &a;
	EXPECT_EQ(zoxAtomic::ExchangePointer(&target, &b), &a);
	EXPECT_EQ(target, &b);
	EXPECT_EQ(zoxAtomic::CompareExchangePointer(&target, &a, &b), &b);
	EXPECT_EQ(target, &a);
	EXPECT_EQ(zoxAtomic::CompareExchangePointer(&target, &b, &b), &a) << "a miss answers the current pointer";
	EXPECT_EQ(target, &a);
}

TEST(zoxAtomic, ConcurrentIncrementsAreNotLost) {
	volatile int32_t counter = 0;
	constexpr int kThreads = 4;
	constexpr int kRounds = 20000;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		threads.emplace_back([&] {
			for (int i = 0; i < kRounds; ++i) {
				zoxAtomic::Increment(&counter);
				// Retry with the value the failed exchange saw, as callers do.
				int32_t seen = zoxAtomic::Add(&counter, 0);
				// Each failure hands back the counter's current value, which becomes the next
				// expectation, so the loop ends once no other thread gets in between.
				for (;;) {
					const int32_t found = zoxAtomic::CompareExchange(&counter, seen + 1, seen);
					if (found == seen) {
						break;
					}
					seen = found;
				}
			}
		});
	}
	for (auto& thread : threads) {
		thread.join();
	}
	// Each round adds one by Increment and one by the exchange loop: 4 * 20000 * 2 = 160000.
	EXPECT_EQ(counter, kThreads * kRounds * 2);
}
