#include "math/zoxRand.h"

#include <chrono>

namespace {

// Parameters of the system draws' distributions.
struct intDistrib_s {
	int32_t min;
	int32_t max;
};
struct floatDistrib_s {
	float min;
	float max;
};

constexpr intDistrib_s g_iDistrib = {0, 0x7FFF};
constexpr floatDistrib_s g_fDistrib = {0.0f, 1.0f};
constexpr floatDistrib_s g_cfDistrib = {-1.0f, 1.0f};

// The integer draw keeps low bits of one output, which is only uniform when
// the span is a power of two.
constexpr uint32_t kIntSpanMask = static_cast<uint32_t>(g_iDistrib.max - g_iDistrib.min);
static_assert((kIntSpanMask & (kIntSpanMask + 1)) == 0, "integer span must be a power of two");

uint64_t StepSeed() {
	zoxRand::seed = zoxRand::Step(zoxRand::seed);
	return zoxRand::seed;
}

// n steps in one: s * multiplier + increment (mod 2^64), for n up to JUMPS.
struct jump_s {
	uint64_t multiplier;
	uint64_t increment;
};

constexpr uint32_t JUMPS = 64;

struct jumpTable_s {
	jump_s jumps[JUMPS + 1];

	constexpr jumpTable_s() : jumps{} {
		jumps[0] = jump_s{1, 0};
		for (uint32_t n = 0; n < JUMPS; ++n) {
			jumps[n + 1] = jump_s{jumps[n].multiplier * zoxRand::STEP_MULTIPLIER,
				zoxRand::Step(jumps[n].increment)};
		}
	}
};

constexpr jumpTable_s kJumps;

// One twister output scaled to [0, 1). A float cannot hold every 32-bit value,
// so the largest outputs would round up to exactly 1; they are kept just
// below it, as the half-open range promises.
float Canonical() {
	const float value = static_cast<float>(g_rndEngine()) * (1.0f / 4294967296.0f);
	return value < 1.0f ? value : 0x1.fffffep-1f;
}

float UniformReal(const floatDistrib_s& distrib) {
	return distrib.min + Canonical() * (distrib.max - distrib.min);
}

}

constinit zoxRand::MersenneTwisterEngine g_rndEngine{zoxRand::MersenneTwisterEngine::default_seed};

namespace zoxRand {

uint64_t seed = 0;

uint32_t MersenneTwisterEngine::operator()() {
	constexpr uint32_t kShift = 397;
	constexpr uint32_t kMatrix = 0x9908B0DFu;
	constexpr uint32_t kUpper = 0x80000000u;
	constexpr uint32_t kLower = 0x7FFFFFFFu;

	// Regenerates one word per output instead of the whole block at once:
	// the same sequence, without a 624-word burst every 624th call.
	const uint32_t i = m_dwIndex;
	const uint32_t next = (i + 1 == kStateSize) ? 0 : i + 1;
	const uint32_t far = (i + kShift) % kStateSize;
	const uint32_t y = (m_dwState[i] & kUpper) | (m_dwState[next] & kLower);
	m_dwState[i] = m_dwState[far] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
	m_dwIndex = next;

	uint32_t out = m_dwState[i];
	out ^= out >> 11;
	out ^= (out << 7) & 0x9D2C5680u;
	out ^= (out << 15) & 0xEFC60000u;
	out ^= out >> 18;
	return out;
}

void SetSeed(int32_t value) {
	// 2 * value + 1 wraps as a 32-bit integer would, then is sign-extended.
	const int32_t odd = static_cast<int32_t>(static_cast<uint32_t>(value) * 2u + 1u);
	seed = static_cast<uint64_t>(static_cast<int64_t>(odd)) * 69069u;

	using clock = std::chrono::steady_clock;
	static const clock::time_point beginning = clock::now();
	const clock::rep elapsed = (clock::now() - beginning).count();
	g_rndEngine.Seed(static_cast<uint32_t>(elapsed));
}

int32_t Int() {
	return IntOf(StepSeed());
}

uint64_t Jump(uint64_t s, uint32_t steps) {
	while (steps > 0) {
		const uint32_t n = steps < JUMPS ? steps : JUMPS;
		s = s * kJumps.jumps[n].multiplier + kJumps.jumps[n].increment;
		steps -= n;
	}
	return s;
}

uint32_t Uint() {
	const uint64_t s = StepSeed();
	uint64_t y = s ^ (s >> 11);
	y ^= (y << 7) & 0x9D2C5680u;
	y ^= (y << 15) & 0xEFC60000u;
	return static_cast<uint32_t>(y ^ (y >> 18));
}

uint8_t Byte() {
	const uint64_t s = StepSeed();
	const uint32_t b = static_cast<uint32_t>(s >> 15) + static_cast<uint32_t>(s & 0xFF)
		+ static_cast<uint32_t>((s >> 7) & 0xFF);
	return static_cast<uint8_t>((b + (b >> 7)) & 0xFF);
}

int32_t Max(int32_t n) {
	if (n == 0) {
		return 0;
	}
	return Int() % n;
}

uint32_t UMax(uint32_t n) {
	if (n == 0) {
		return 0;
	}
	return Uint() % n;
}

float Float() {
	return FloatOf(Int());
}

float CFloat() {
	return static_cast<float>(Int() % 20000 - 10000) * 0.0001f;
}

float Range(float a, float b) {
	const int32_t v = Int();
	const float f = static_cast<float>(v % 10000) * 0.0001f;
	return a * f + (1.0f - f) * b;
}

int32_t SysRand() {
	return g_iDistrib.min + static_cast<int32_t>(g_rndEngine() & kIntSpanMask);
}

float SysFloat() {
	return UniformReal(g_fDistrib);
}

float SysCFloat() {
	return UniformReal(g_cfDistrib);
}

float SysRange(float a, float b) {
	return a + SysFloat() * (b - a);
}

}
