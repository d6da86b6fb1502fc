/*
 * Checks the two random sources of zoxRand: the game draws, which step the 64-bit state
 * zoxRand::seed, and the system draws, which take outputs from the twister g_rndEngine. Game draws
 * are compared with a small model of the state step and with tables of expected values, the
 * twister with std::mt19937. Both sources are global and shared by the tests, so a test that
 * relies on a particular sequence sets the state or seed first. The order of draws matters
 * throughout, because one step too many or too few shifts all that follow.
 */
#include "math/zoxRand.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// An independent model of the game generator's state transition, used to
// find states that lead to chosen draws.
uint64_t ModelStep(uint64_t s) {
	// The unsigned product wraps modulo 2^64, which is part of the sequence.
	return s * 1664525ull + 221297ull;
}

// Folds a state that has already been stepped into 0..32767 by adding bits 0-14, bits 15-29 and
// the 32 bits from bit 31 up, then folding the carry back in. State 0 steps to 221297 = 6 * 32768
// + 24689, so the sum is 24689 + 6 + 0 = 24695, the first Int expected from state 0 below.
int32_t ModelInt(uint64_t stepped) {
	const uint32_t a = static_cast<uint32_t>((stepped & 0x7FFF) + ((stepped >> 15) & 0x7FFF))
		+ static_cast<uint32_t>(stepped >> 31);
	return static_cast<int32_t>((a + (a >> 15)) & 0x7FFF);
}

// A state whose next Int draw is the wanted value.
uint64_t StateBeforeInt(int32_t wanted) {
	// Tries states upwards from 0 and returns the smallest that fits, so 24695 gives state 0. The
	// loop has no other exit: wanted must lie in 0..32767, the range ModelInt can produce.
	for (uint64_t state = 0;; state++) {
		if (ModelInt(ModelStep(state)) == wanted) {
			return state;
		}
	}
}

}

// The twister as this file's static constructors find it: constant
// initialisation must have seeded it before any code runs. A copy, because
// other tests of the program draw from and reseed the twister itself in
// whatever order they run.
const zoxRand::MersenneTwisterEngine s_twisterAtStart = g_rndEngine;

TEST(Twister, StartsFromStandardSeed) {
	// Drawing advances an engine, so the test draws from its own copy and leaves the snapshot as
	// it was.
	zoxRand::MersenneTwisterEngine atStart = s_twisterAtStart;
	EXPECT_EQ(atStart(), 3499211612u) << "the twister must be seeded with 5489 before any code runs";
}

TEST(Twister, MatchesStandardMt19937) {
	const uint32_t seeds[] = {5489u, 0u, 1u, 0xFFFFFFFFu, 123456789u};
	for (uint32_t value : seeds) {
		zoxRand::MersenneTwisterEngine engine(value);
		std::mt19937 reference(value);
		// Several times the state size, so every regeneration path is crossed.
		for (int i = 0; i < 3000; i++) {
			ASSERT_EQ(engine(), reference()) << "seed " << value << ", output " << i;
		}
		// Reseeding restarts the sequence from scratch.
		engine.Seed(value);
		reference.seed(value);
		// The 3000 outputs above stop 504 into a block of 624, so Seed must reset the read
		// position as well as the words. 700 outputs then cross one block boundary again.
		for (int i = 0; i < 700; i++) {
			ASSERT_EQ(engine(), reference()) << "reseeded with " << value << ", output " << i;
		}
	}
}

TEST(Twister, TenThousandthOutputIsTheStandardCheckValue) {
	// The default constructor must seed with 5489, the seed for which the C++ standard gives this
	// 10000th output.
	zoxRand::MersenneTwisterEngine engine;
	uint32_t value = 0;
	for (int i = 0; i < 10000; i++) {
		value = engine();
	}
	EXPECT_EQ(value, 4123659995u);
}

TEST(GameDraws, SetSeedStoresOddMultipleOf69069) {
	struct Case {
		int32_t value;
		uint64_t state;
	};
	// The state is (2 * value + 1) * 69069, sign-extended to 64 bits. INT_MAX wraps to -1 and
	// INT_MIN to 1, so they share their states with the values -1 and 0.
	const Case cases[] = {
		{0, 69069ull},
		{-1, 0xFFFFFFFFFFFEF233ull},
		{1, 3ull * 69069ull},
		{1000, 2001ull * 69069ull},
		// 2 * value + 1 wraps as a 32-bit integer before it is widened.
		{INT_MAX, static_cast<uint64_t>(-69069ll)},
		{INT_MIN, 69069ull},
	};
	for (const Case& c : cases) {
		zoxRand::SetSeed(c.value);
		EXPECT_EQ(zoxRand::seed, c.state) << "SetSeed(" << c.value << ")";
	}
}

TEST(GameDraws, FoldTheSteppedState) {
	// Expected values from an independent model of the generator.
	struct Case {
		uint64_t start;
		int32_t int1;
		uint32_t uint1;
		uint8_t byte1;
		int32_t int2;
		uint32_t uint2;
		uint8_t byte2;
	};
	const Case cases[] = {
		{0x0ull, 24695, 3892707331u, 95, 31493, 2111723796u, 167},
		{0x65a61317ull, 4824, 698461853u, 248, 13951, 4243418118u, 123},
		{0xfffffffffff24c97ull, 29836, 3418492791u, 89, 21506, 805187921u, 171},
	};
	for (const Case& c : cases) {
		// The state is set once per case and the six draws follow on from each other, so every
		// column belongs to its own step and the calls below cannot be reordered.
		zoxRand::seed = c.start;
		EXPECT_EQ(zoxRand::Int(), c.int1) << "from state " << c.start;
		EXPECT_EQ(zoxRand::Uint(), c.uint1) << "from state " << c.start;
		EXPECT_EQ(zoxRand::Byte(), c.byte1) << "from state " << c.start;
		EXPECT_EQ(zoxRand::Int(), c.int2) << "from state " << c.start;
		EXPECT_EQ(zoxRand::Uint(), c.uint2) << "from state " << c.start;
		EXPECT_EQ(zoxRand::Byte(), c.byte2) << "from state " << c.start;
	}
}

TEST(GameDraws, FirstIntAfterStartStepsTo221297) {
	zoxRand::seed = 0;
	zoxRand::Int();
	EXPECT_EQ(zoxRand::seed, 221297ull);
}

TEST(GameDraws, EachMakesExactlyOneStep) {
	using Draw = void (*)();
	// The limits given to Max and UMax are nonzero on purpose, as a limit of 0 takes no step.
	// Failures report the position in this list.
	const Draw draws[] = {
		[] { zoxRand::Int(); },
		[] { zoxRand::Uint(); },
		[] { zoxRand::Byte(); },
		[] { zoxRand::Max(7); },
		[] { zoxRand::UMax(7u); },
		[] { zoxRand::Float(); },
		[] { zoxRand::CFloat(); },
		[] { zoxRand::Range(1.0f, 2.0f); },
	};
	int index = 0;
	for (Draw draw : draws) {
		zoxRand::seed = 0x123456789ull;
		draw();
		EXPECT_EQ(zoxRand::seed, ModelStep(0x123456789ull)) << "draw " << index;
		index++;
	}
}

// A remainder by zero is undefined, so a zero limit has to return early, and it must leave the
// state alone.
TEST(GameDraws, MaxOfZeroReturnsZeroWithoutStepping) {
	zoxRand::seed = 777;
	EXPECT_EQ(zoxRand::Max(0), 0);
	EXPECT_EQ(zoxRand::UMax(0u), 0u);
	EXPECT_EQ(zoxRand::seed, 777ull);
}

TEST(GameDraws, MaxAndUMaxAreRemaindersOfTheSameStep) {
	// Int is never negative, and a C++ remainder takes the sign of the dividend, so a negative
	// limit acts like its magnitude: 10 % -7 is 3. Limits of 32768 and above return the Int value
	// unchanged.
	const int32_t limits[] = {1, 2, 7, 1000, 32768, 40000, -1, -7, INT_MIN};
	for (int32_t n : limits) {
		for (uint64_t start = 0; start < 200; start++) {
			// Multiplying by a large odd constant spreads the small start values over all 64 bits
			// and keeps them distinct.
			zoxRand::seed = start * 0x9E3779B97F4A7C15ull;
			const int32_t plain = zoxRand::Int();
			zoxRand::seed = start * 0x9E3779B97F4A7C15ull;
			const int32_t bounded = zoxRand::Max(n);
			ASSERT_EQ(bounded, plain % n) << "Max(" << n << ")";
			// Widened before negating, because -INT_MIN does not fit in 32 bits.
			const int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
			ASSERT_GE(bounded, 0) << "Max(" << n << ")";
			ASSERT_LT(bounded, magnitude) << "Max(" << n << ")";
		}
	}
	const uint32_t ulimits[] = {1u, 3u, 1000u, 0x80000000u, 0xFFFFFFFFu};
	for (uint32_t n : ulimits) {
		for (uint64_t start = 0; start < 200; start++) {
			zoxRand::seed = start * 0x9E3779B97F4A7C15ull;
			const uint32_t plain = zoxRand::Uint();
			zoxRand::seed = start * 0x9E3779B97F4A7C15ull;
			ASSERT_EQ(zoxRand::UMax(n), plain % n) << "UMax(" << n << ")";
		}
	}
}

TEST(GameDraws, FloatsScaleTheIntValue) {
	struct Case {
		int32_t intValue;
		float asFloat;
		float asCFloat;
	};
	// The CFloat column is (value % 20000 - 10000) * 0.0001, so it starts again at -1 from 20000,
	// and 32767 gives 12767 - 10000 = 2767 steps. Values 0..12767 are therefore drawn from twice
	// as many Ints as the rest.
	const Case cases[] = {
		{0, 0.0f, -1.0f},
		{1, 1.0f / 32768.0f, -9999 * 0.0001f},
		{10000, 10000.0f / 32768.0f, 0.0f},
		{19999, 19999.0f / 32768.0f, 9999 * 0.0001f},
		{20000, 20000.0f / 32768.0f, -1.0f},
		{32767, 32767.0f / 32768.0f, 2767 * 0.0001f},
	};
	for (const Case& c : cases) {
		const uint64_t state = StateBeforeInt(c.intValue);
		zoxRand::seed = state;
		// Dividing by 32768 is exact in a float, so Float can be compared for equality, while
		// CFloat's 0.0001 is not exact and gets a few units of slack.
		EXPECT_EQ(zoxRand::Float(), c.asFloat) << "Int value " << c.intValue;
		zoxRand::seed = state;
		EXPECT_FLOAT_EQ(zoxRand::CFloat(), c.asCFloat) << "Int value " << c.intValue;
	}
}

TEST(GameDraws, RangeReachesItsUpperEndOnMultiplesOfTenThousand) {
	struct Case {
		int32_t intValue;
		float expected;
	};
	// With r = (value % 10000) * 0.0001 the result is r * low + (1 - r) * high. So 5000 gives 5,
	// and 29999 gives r = 0.9999 and 0.001, the closest it comes to the lower end.
	const Case cases[] = {
		{0, 10.0f},
		{10000, 10.0f},
		{20000, 10.0f},
		{30000, 10.0f},
		{1, 0.0001f * 0.0f + 0.9999f * 10.0f},
		{5000, 5.0f},
		{29999, 0.0001f * 10.0f},
	};
	for (const Case& c : cases) {
		zoxRand::seed = StateBeforeInt(c.intValue);
		EXPECT_NEAR(zoxRand::Range(0.0f, 10.0f), c.expected, 1e-5f) << "Int value " << c.intValue;
	}
	// The upper end is exact, not merely close.
	zoxRand::seed = StateBeforeInt(30000);
	EXPECT_EQ(zoxRand::Range(0.0f, 10.0f), 10.0f);
}

TEST(GameDraws, StayInTheirRanges) {
	zoxRand::SetSeed(99);
	for (int i = 0; i < 20000; i++) {
		const int32_t v = zoxRand::Int();
		ASSERT_GE(v, 0);
		ASSERT_LE(v, 32767);
		const float f = zoxRand::Float();
		ASSERT_GE(f, 0.0f);
		ASSERT_LT(f, 1.0f);
		const float c = zoxRand::CFloat();
		ASSERT_GE(c, -1.0f);
		ASSERT_LE(c, 0.99991f);
		const float r = zoxRand::Range(-3.0f, 5.0f);
		// The smallest result lies one ten-thousandth of the span above the lower end, here -3 +
		// 0.0008; the extra 1e-5 allows for rounding.
		ASSERT_GE(r, -3.0f + 0.0001f * 8.0f - 1e-5f);
		ASSERT_LE(r, 5.0f);
	}
}

TEST(GameDraws, BytesCoverEveryValue) {
	zoxRand::SetSeed(5);
	bool seen[256] = {};
	// That is about 390 draws per byte value, and the fixed seed makes the outcome the same on
	// each run.
	for (int i = 0; i < 100000; i++) {
		seen[zoxRand::Byte()] = true;
	}
	for (int value = 0; value < 256; value++) {
		EXPECT_TRUE(seen[value]) << "byte " << value << " never drawn";
	}
}

// A run of draws mixing whole numbers and floats replays the calls of
// zoxRand it stands for, and hands back the state they would leave, also
// when the run goes on after handing back.
TEST(GameDraws, ARunOfDrawsReplaysTheCallsItStandsFor) {
	struct runCase_s {
		uint64_t start;
		uint32_t before;
		uint32_t after;
	};
	// The cases cover a run with no draws, which must leave the state alone, one that ends right
	// after Finish, and two that go on drawing after it.
	const runCase_s cases[] = {{0x0ull, 0, 0}, {0x0ull, 5, 0}, {0x65a61317ull, 29, 3}, {0xfffffffffff24c97ull, 1, 40}};
	const auto draw = [](uint32_t i, auto&& intDraw, auto&& floatDraw) {
		return i % 3 == 0 ? static_cast<float>(intDraw()) : floatDraw();
	};
	for (const runCase_s& c : cases) {
		zoxRand::seed = c.start;
		std::vector<float> oneByOne;
		for (uint32_t i = 0; i < c.before + c.after; i++) {
			oneByOne.push_back(draw(i, zoxRand::Int, zoxRand::Float));
		}
		const uint64_t end = zoxRand::seed;

		zoxRand::seed = c.start;
		std::vector<float> inARun;
		{
			// The run continues from zoxRand::seed, so the seed is set before it is created. Draws
			// made after Finish are not followed by a second call, so the state must be back by
			// the time this block closes.
			zoxRandDraws run;
			const auto runInt = [&run] { return run.Int(); };
			const auto runFloat = [&run] { return run.Float(); };
			for (uint32_t i = 0; i < c.before; i++) {
				inARun.push_back(draw(i, runInt, runFloat));
			}
			run.Finish();
			for (uint32_t i = c.before; i < c.before + c.after; i++) {
				inARun.push_back(draw(i, runInt, runFloat));
			}
		}
		EXPECT_EQ(inARun, oneByOne) << c.before << " + " << c.after << " draws from state " << c.start;
		EXPECT_EQ(zoxRand::seed, end) << c.before << " + " << c.after << " draws from state " << c.start;
	}
}

// Jump makes as many steps as it is told in one, from any state, up to its
// table's length and past it.
TEST(GameDraws, AJumpIsThatManySteps) {
	const uint64_t starts[] = {0x0ull, 0x65a61317ull, 0xfffffffffff24c97ull};
	// A count of 0 must return the start state itself. Jump takes and returns a state, so
	// zoxRand::seed plays no part here.
	const uint32_t counts[] = {0, 1, 2, 63, 64, 65, 200};
	for (uint64_t start : starts) {
		for (uint32_t count : counts) {
			uint64_t stepped = start;
			for (uint32_t i = 0; i < count; i++) {
				stepped = ModelStep(stepped);
			}
			EXPECT_EQ(zoxRand::Jump(start, count), stepped) << count << " steps from " << start;
		}
	}
}

// Skipped draws in a run count in the sequence like any others: the draws
// taken after them, and the state handed back, are those of the calls.
TEST(GameDraws, SkippedDrawsKeepTheirPlaceInTheSequence) {
	// Each letter is one draw: s is skipped, i is an Int, f is a Float. Patterns ending in s check
	// that skips with no draw after them still reach the state handed back.
	const char* const patterns[] = {"s", "ss", "sis", "fssssf", "iiii", "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssi"};
	for (const char* pattern : patterns) {
		zoxRand::seed = 0x5eedull;
		std::vector<float> oneByOne;
		for (const char* p = pattern; *p != '\0'; p++) {
			// A skipped draw is stood in for by an Int; any kind would do, as each takes one step.
			const float value = *p == 'f' ? zoxRand::Float() : static_cast<float>(zoxRand::Int());
			if (*p != 's') {
				oneByOne.push_back(value);
			}
		}
		const uint64_t end = zoxRand::seed;
		zoxRand::seed = 0x5eedull;
		std::vector<float> inARun;
		{
			zoxRandDraws run;
			for (const char* p = pattern; *p != '\0'; p++) {
				if (*p == 's') {
					run.Skip();
				} else {
					inARun.push_back(*p == 'f' ? run.Float() : static_cast<float>(run.Int()));
				}
			}
		}
		EXPECT_EQ(inARun, oneByOne) << pattern;
		EXPECT_EQ(zoxRand::seed, end) << pattern;
	}
}

TEST(GameDraws, SameSeedReplaysThem) {
	struct Draws {
		std::vector<int32_t> ints;
		std::vector<float> floats;
		std::vector<float> ranges;
	};
	auto run = [](int32_t value) {
		Draws draws;
		// Seeding inside the lambda makes each run start afresh, wherever the previous one left
		// the state.
		zoxRand::SetSeed(value);
		for (int i = 0; i < 64; i++) {
			draws.ints.push_back(zoxRand::Int());
			draws.floats.push_back(zoxRand::Float());
			draws.ranges.push_back(zoxRand::Range(2.0f, 9.0f));
		}
		return draws;
	};
	const int32_t seeds[] = {0, 1, -1, 4242};
	for (int32_t value : seeds) {
		const Draws first = run(value);
		const Draws second = run(value);
		EXPECT_EQ(first.ints, second.ints) << "seed " << value;
		EXPECT_EQ(first.floats, second.floats) << "seed " << value;
		EXPECT_EQ(first.ranges, second.ranges) << "seed " << value;
	}
	EXPECT_NE(run(1).ints, run(2).ints) << "different seeds must give different game draws";
}

TEST(SystemDraws, SetSeedReseedsThemFromElapsedTime) {
	auto sysDraws = [] {
		zoxRand::SetSeed(42);
		std::vector<int32_t> values;
		// Sixteen values of 15 bits each make it practically impossible for two different
		// sequences to match by chance.
		for (int i = 0; i < 16; i++) {
			values.push_back(zoxRand::SysRand());
		}
		return values;
	};
	const std::vector<int32_t> first = sysDraws();
	const std::vector<int32_t> second = sysDraws();
	EXPECT_NE(first, second) << "the system draws must not follow the game seed";
}

TEST(SystemDraws, UseOneTwisterOutputEach) {
	const float ranges[][2] = {{0.0f, 1.0f}, {-4.0f, 12.0f}, {10.0f, 10.0f}, {5.0f, -5.0f}};
	g_rndEngine.Seed(20240601u);
	std::mt19937 reference(20240601u);
	// The four kinds of draw alternate against one reference, so a function that took an extra
	// output would put every later comparison out of step.
	for (int i = 0; i < 2000; i++) {
		ASSERT_EQ(zoxRand::SysRand(), static_cast<int32_t>(reference() & 0x7FFF)) << "draw " << i;

		const double unit = static_cast<double>(reference()) / 4294967296.0;
		// Outputs from 0xFFFFFF80 up round to 1.0 as a float; these become 1 - 2^-24, the largest
		// float below 1.
		const float canonical = static_cast<float>(unit) < 1.0f ? static_cast<float>(unit) : 0x1.fffffep-1f;
		ASSERT_EQ(zoxRand::SysFloat(), canonical) << "draw " << i;

		const float centred = static_cast<float>(static_cast<double>(reference()) / 4294967296.0);
		ASSERT_EQ(zoxRand::SysCFloat(), (centred < 1.0f ? centred : 0x1.fffffep-1f) * 2.0f - 1.0f) << "draw " << i;

		const float* range = ranges[i % 4];
		const float ranged = static_cast<float>(static_cast<double>(reference()) / 4294967296.0);
		// A quarter of the way through {-4, 12} is 0. Equal ends give that value, and reversed
		// ends count down: a quarter through {5, -5} is 2.5.
		const float expected = range[0] + (ranged < 1.0f ? ranged : 0x1.fffffep-1f) * (range[1] - range[0]);
		ASSERT_EQ(zoxRand::SysRange(range[0], range[1]), expected) << "draw " << i;
	}
}

TEST(SystemDraws, FloatsStayBelowOneForTheLargestOutputs) {
	// Walk a standard twister to an output so close to 2^32 that a float
	// rounds it up, then make the engine's twister draw exactly that output.
	std::mt19937 reference(5489u);
	uint64_t before = 0;
	// The matching output is consumed here but not counted, so after discarding the counted ones
	// the next draw from the same seed is exactly that output.
	while (reference() < 0xFFFFFF80u) {
		before++;
	}
	for (int kind = 0; kind < 2; kind++) {
		// Each kind needs the twister wound forward anew, since the previous one has used up the
		// output.
		g_rndEngine.Seed(5489u);
		for (uint64_t i = 0; i < before; i++) {
			g_rndEngine();
		}
		if (kind == 0) {
			const float value = zoxRand::SysFloat();
			EXPECT_LT(value, 1.0f);
			// The nearest float to 0.9999999 is 1 - 2^-23, so together with the check above only 1
			// - 2^-24 can pass.
			EXPECT_GT(value, 0.9999999f);
		} else {
			// Doubling 1 - 2^-24 and subtracting 1 gives 1 - 2^-23, still below one.
			EXPECT_LT(zoxRand::SysCFloat(), 1.0f);
		}
	}
}

TEST(SystemDraws, StayInTheirRanges) {
	g_rndEngine.Seed(77u);
	for (int i = 0; i < 20000; i++) {
		const int32_t v = zoxRand::SysRand();
		ASSERT_GE(v, 0);
		ASSERT_LE(v, 32767);
		const float f = zoxRand::SysFloat();
		ASSERT_GE(f, 0.0f);
		ASSERT_LT(f, 1.0f);
		const float c = zoxRand::SysCFloat();
		ASSERT_GE(c, -1.0f);
		ASSERT_LT(c, 1.0f);
		const float r = zoxRand::SysRange(0.0f, 50.0f);
		ASSERT_GE(r, 0.0f);
		// Even the largest factor, 1 - 2^-24, gives a product that rounds to a float below 50, so
		// the upper end stays out of reach for this range.
		ASSERT_LT(r, 50.0f);
	}
}
