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

int32_t SysRand();              // 0 to 32767
float SysFloat();               // [0, 1)
float SysCFloat();              // [-1, 1)
float SysRange(float a, float b); // a + SysFloat() * (b - a)

}

// The system draws' twister, seeded with 5489 before any code runs.
extern zoxRand::MersenneTwisterEngine g_rndEngine;
