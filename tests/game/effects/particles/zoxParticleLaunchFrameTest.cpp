#include "game/effects/particles/zoxParticleLaunchFrame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The bits of a float, every NaN as one: which NaN an addition hands on
// depends on its operands' order, which the compiler is free to swap.
uint32_t Bits(float f) {
	return std::isnan(f) ? 0x7FC00000u : std::bit_cast<uint32_t>(f);
}

void ExpectSameBits(const zoxVec3& actual, const zoxVec3& expected) {
	EXPECT_EQ(Bits(actual.x), Bits(expected.x)) << "x: " << actual.x << " instead of " << expected.x;
	EXPECT_EQ(Bits(actual.y), Bits(expected.y)) << "y: " << actual.y << " instead of " << expected.y;
	EXPECT_EQ(Bits(actual.z), Bits(expected.z)) << "z: " << actual.z << " instead of " << expected.z;
}

struct aimCase_s {
	const char* name;
	zoxVec3 aim;
};

const float INF = std::numeric_limits<float>::infinity();
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Aims as spawns take them (normalised by the fast inverse square root, or
// not at all) and the edges of the forward row's shortcut.
const aimCase_s kAimCases[] = {
	{"AlongX", zoxVec3(0.99827f, 0, 0)},
	{"AlongXNegativeZeros", zoxVec3(0.99827f, -0.0f, -0.0f)},
	{"Forward", zoxVec3(0, 1, 0)},
	{"Backward", zoxVec3(-0.0f, -1, 0)},
	{"Slanted", zoxVec3(0.6f, 0.8f, 0)},
	{"Climbing", zoxVec3(0.26726f, -0.53452f, 0.80178f)},
	{"Diving", zoxVec3(-0.3f, 0.1f, -0.95f)},
	{"StraightUp", zoxVec3(0, 0, 1)},
	{"StraightDown", zoxVec3(-0.0f, 0, -1)},
	{"Zero", zoxVec3()},
	{"NegativeZero", zoxVec3(-0.0f, -0.0f, -0.0f)},
	// Its horizontal part squares to zero: the quarter turn, as straight up.
	{"HorizontalPartUnderflows", zoxVec3(1e-30f, 1e-30f, 1)},
	{"Subnormal", zoxVec3(1e-39f, 0, 0)},
	{"AtTheLimit", zoxVec3(1e18f, -1e18f, 1e18f)},
	{"PastTheLimit", zoxVec3(1e20f, 3e19f, 0)},
	// Its horizontal length, from a subnormal square, is short of the
	// truth: the right row is longer than one, and so far up the up row
	// overflows.
	{"NearlyVerticalWithinTheLimit", zoxVec3(-0x1.af7ec6p-75f, -0x1.18a7eep-126f, 1e18f)},
	{"NearlyVerticalPastTheLimit", zoxVec3(-0x1.af7ec6p-75f, -0x1.18a7eep-126f, 0x1.ed7088p+127f)},
	{"Infinite", zoxVec3(INF, 1, 0)},
	{"NotANumber", zoxVec3(0, NOT_A_NUMBER, 0)},
};

// On the forward axis (the shortcut), then off it.
const zoxVec3 kTurnedVectors[] = {
	zoxVec3(0, 0.99827f, 0),
	zoxVec3(-0.0f, 0.99827f, -0.0f),
	zoxVec3(0, -1, -0.0f),
	zoxVec3(0, 10, 0),
	zoxVec3(-0.0f, 1e30f, 0),
	zoxVec3(0, 1e-40f, 0),
	zoxVec3(0, -0.0f, 0),
	zoxVec3(1, 2, 3),
	zoxVec3(1e-30f, 1, 0),
	zoxVec3(0, 1, -1e-30f),
	zoxVec3(5, 0, -3),
};

class ParticleLaunchFrame : public ::testing::TestWithParam<aimCase_s> {};

TEST_P(ParticleLaunchFrame, AnAimTurnsAsTheFrameBuiltFromItWould) {
	const zoxVec3 aim = GetParam().aim;
	const zoxMatrix built(aim, zoxVec3::vecUp);
	for (const zoxVec3& v : kTurnedVectors) {
		SCOPED_TRACE(testing::Message() << "turning (" << v.x << ", " << v.y << ", " << v.z << ")");
		zoxParticleLaunchFrame frame = zoxParticleLaunchFrame::Aimed(aim);
		ExpectSameBits(frame.Turn(v), built.TransformPoint(v));
	}
	// One frame turning one vector after another, as a spawn turns its
	// direction and then its offset.
	zoxParticleLaunchFrame frame = zoxParticleLaunchFrame::Aimed(aim);
	for (const zoxVec3& v : kTurnedVectors) {
		SCOPED_TRACE(testing::Message() << "then (" << v.x << ", " << v.y << ", " << v.z << ")");
		ExpectSameBits(frame.Turn(v), built.TransformPoint(v));
	}
}

INSTANTIATE_TEST_SUITE_P(Aims, ParticleLaunchFrame, ::testing::ValuesIn(kAimCases),
	[](const ::testing::TestParamInfo<aimCase_s>& info) { return std::string(info.param.name); });

TEST(ParticleLaunchFrameWhole, AFrameGivenWholeTurnsWithItsTranslation) {
	zoxMatrix given(zoxQuat(0.1f, -0.2f, 0.3f, 0.927f));
	given.SetTranslation(zoxVec3(4, -5, 6));
	for (const zoxVec3& v : kTurnedVectors) {
		zoxParticleLaunchFrame frame(given);
		ExpectSameBits(frame.Turn(v), given.TransformPoint(v));
	}
}

}
