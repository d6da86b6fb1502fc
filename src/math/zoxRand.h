#pragma once
/*
  zoxRand: the engine's random numbers, all static draws from two generators.

  Game draws (Int, Uint, Byte, Max, UMax, Float, CFloat, Range) come from a
  64-bit linear congruential generator. Every one of them makes exactly one
  step, s = s * 1664525 + 221297, and only differs in how it folds the state
  into a result, so a game seeded with SetSeed replays the same decisions
  whatever mix of draws it makes. The state starts at 0.

  System draws (SysRand, SysFloat, SysCFloat, SysRange) come from a Mersenne
  twister (MT19937) that starts from the standard seed 5489 and is reseeded
  from elapsed time by every SetSeed: they are deliberately not reproducible
  from the game seed. Their arithmetic is fixed here rather than left to a
  standard library's distributions, so every build draws the same values.

  Both generators are process-wide and unsynchronised: draw on the game
  thread only.
*/
#include <cstdint>

namespace zoxRand {

// The LCG state; exposed so that the game can save and restore it.
extern uint64_t seed;

// The standard 32-bit Mersenne twister. Usable as a standard uniform random
// bit generator as well.
class MersenneTwisterEngine {
public:
	using result_type = uint32_t;
	static constexpr uint32_t kStateSize = 624;
	static constexpr uint32_t default_seed = 5489u;

	constexpr explicit MersenneTwisterEngine(uint32_t value = default_seed) : m_dwState{}, m_dwIndex(0) {
		Seed(value);
	}

	// Standard initialisation: word 0 = value, word i = 1812433253 *
	// (word i-1 ^ (word i-1 >> 30)) + i; generation restarts at word 0.
	constexpr void Seed(uint32_t value) {
		m_dwState[0] = value;
		for (uint32_t i = 1; i < kStateSize; i++) {
			const uint32_t previous = m_dwState[i - 1];
			m_dwState[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
		}
		m_dwIndex = 0;
	}

	// The next tempered 32-bit output.
	uint32_t operator()();

	static constexpr result_type min() { return 0; }
	static constexpr result_type max() { return 0xFFFFFFFFu; }

private:
	uint32_t m_dwState[kStateSize];
	uint32_t m_dwIndex;
};

// s = (2 * value + 1) * 69069, the product taken as a signed 64-bit number;
// then the twister is reseeded with the time elapsed since the first call.
void SetSeed(int32_t value);

int32_t Int();                  // 0 to 32767
uint32_t Uint();                // full 32 bits
uint8_t Byte();                 // 0 to 255
int32_t Max(int32_t n);         // Int() % n; 0 for n = 0 without a step
uint32_t UMax(uint32_t n);      // Uint() % n; 0 for n = 0 without a step
float Float();                  // 0 to 32767/32768
float CFloat();                 // -1 to 0.9999 in steps of 0.0001
// a * f + (1 - f) * b with f = (Int() % 10000) * 0.0001: lies between
// a + 0.0001 * (b - a) and b, reaching b exactly.
float Range(float a, float b);

// The step and the folds of Int and Float, for zoxRandDraws.
constexpr uint64_t STEP_MULTIPLIER = 1664525u;
constexpr uint64_t STEP_INCREMENT = 221297u;
constexpr uint64_t Step(uint64_t s) {
	return s * STEP_MULTIPLIER + STEP_INCREMENT;
}
constexpr int32_t IntOf(uint64_t stepped) {
	const uint32_t a = static_cast<uint32_t>(stepped & 0x7FFF) + static_cast<uint32_t>((stepped >> 15) & 0x7FFF)
		+ static_cast<uint32_t>(stepped >> 31);
	return static_cast<int32_t>((a + (a >> 15)) & 0x7FFF);
}
constexpr float FloatOf(int32_t draw) {
	return static_cast<float>(draw) * (1.0f / 32768.0f);
}
// The state steps further on from s: one multiply and add however many.
uint64_t Jump(uint64_t s, uint32_t steps);

int32_t SysRand();              // 0 to 32767
float SysFloat();               // [0, 1)
float SysCFloat();              // [-1, 1)
float SysRange(float a, float b); // a + SysFloat() * (b - a)

}

// The system draws' twister, seeded with 5489 before any code runs.
extern zoxRand::MersenneTwisterEngine g_rndEngine;

/*
  zoxRandDraws: a run of game draws made one after another by one piece of
  code, from a copy of the generator's state that it keeps to itself and
  hands back when the run ends (Finish, or the destructor). Each Int or Float
  answers what the same call of zoxRand would have, so the run replays
  exactly as the calls would; but the state stays in a register instead of
  being stored and loaded again around every draw, and the draw is made in
  place instead of in a call. A draw whose value cannot matter (times a
  factor of zero, modulo one) is Skipped: it counts in the sequence, and
  the steps of skipped draws in a row are made at once, with Jump. Nothing
  else may draw while a run is open: its draws would be made again by the
  run, and lost when it hands back. Game thread only, like the draws.
*/
class zoxRandDraws {
public:
	zoxRandDraws() : m_qwState(zoxRand::seed) {}
	~zoxRandDraws() { Finish(); }

	zoxRandDraws(const zoxRandDraws&) = delete;
	zoxRandDraws& operator=(const zoxRandDraws&) = delete;

	int32_t Int() {
		CatchUp();
		m_qwState = zoxRand::Step(m_qwState);
		return zoxRand::IntOf(m_qwState);
	}
	float Float() { return zoxRand::FloatOf(Int()); }
	// Draws whose values are unused.
	void Skip(uint32_t count = 1) { m_dwSkipped += count; }
	// Hands the state back; later draws of the run go on from it.
	void Finish() {
		CatchUp();
		zoxRand::seed = m_qwState;
	}

private:
	void CatchUp() {
		if (m_dwSkipped != 0) {
			m_qwState = zoxRand::Jump(m_qwState, m_dwSkipped);
			m_dwSkipped = 0;
		}
	}

	uint64_t m_qwState;
	uint32_t m_dwSkipped = 0;
};
