#include "game/framework/zoxMorvanePsychedelic.h"

#include <gtest/gtest.h>

namespace {

struct tintRow_s {
	float timeMs;
	bool second;
	zoxColor expected;
};

TEST(MorvanePsychedelic, ChannelsFollowTheirSineCycles) {
	// 900 ms puts the first tint's red at its crest (sin 90 degrees), green at
	// sin 135 and blue at sin 180; at 0 the second tint sits at sin 45.
	const tintRow_s rows[] = {
		{900.0f, false, zoxColor(254, 235, 190, 255)},
		{0.0f, false, zoxColor(190, 190, 190, 255)},
		{0.0f, true, zoxColor(86, 86, 86, 255)},
		// 1125 ms: t = 22.5, second tint at sin 90, sin 112.5, sin 135.
		{1125.0f, true, zoxColor(96, 93, 86, 255)},
	};
	for (const tintRow_s& row : rows) {
		const zoxColor c = row.second ? zoxMorvanePsychedelic::Color2At(row.timeMs)
		                              : zoxMorvanePsychedelic::ColorAt(row.timeMs);
		SCOPED_TRACE(testing::Message() << row.timeMs << (row.second ? " second" : " first"));
		// The integer part of a float sum may land one below the exact value.
		EXPECT_NEAR(c.r, row.expected.r, 1);
		EXPECT_NEAR(c.g, row.expected.g, 1);
		EXPECT_NEAR(c.b, row.expected.b, 1);
		EXPECT_EQ(c.a, 255);
	}
}

}
