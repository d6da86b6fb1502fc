// The SMAA lookup tables the engine builds: the geometry of the areas, the
// reverse lookup of the search fetches and where both land in the textures.
#include "renderer/zoxSMAATables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using zoxSMAATables::areaPair_s;

// Orthogonal patterns by their end codes: bit 0/2 the left end crossing
// below/above, bit 1/3 the right end.
constexpr int kBelowLeft = 1;
constexpr int kBelowRight = 2;
constexpr int kAboveLeft = 4;
constexpr int kAboveRight = 8;

TEST(zoxSMAATables, EveryEdgeCombinationFetchesADistinctValue) {
	std::set<int> seen;
	for (int bits = 0; bits < 16; ++bits) {
		const int32_t flags[4] = {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1};
		const int value = zoxSMAATables::SearchFetch(flags);
		EXPECT_GE(value, 0);
		EXPECT_LE(value, 32);
		EXPECT_TRUE(seen.insert(value).second) << "flags " << bits << " fetch the same value as others";
	}
}

TEST(zoxSMAATables, SearchTableSaysHowFarTheLineGoesOn) {
	struct searchCase_s {
		const char* name;
		int32_t left[4];
		int32_t top[4];
		bool rightward;
		int delta;
	};
	// Flags: top-left, top-right, bottom-left, bottom-right of the fetch.
	const searchCase_s cases[] = {
		{"line over both pixels", {0, 0, 0, 0}, {0, 0, 1, 1}, false, 2},
		{"line over the near pixel only", {0, 0, 0, 0}, {0, 0, 0, 1}, false, 1},
		{"crossing edge between the pixels", {0, 0, 0, 1}, {0, 0, 1, 1}, false, 1},
		{"crossing edges on both rows", {0, 1, 0, 1}, {0, 0, 1, 1}, false, 1},
		{"rightward over both", {0, 0, 0, 0}, {0, 0, 1, 1}, true, 2},
		{"rightward stopped at the near pixel", {0, 0, 0, 1}, {0, 0, 1, 1}, true, 0},
		{"rightward stopped before the far pixel", {0, 0, 1, 0}, {0, 0, 1, 1}, true, 1},
	};
	const uint8_t* table = zoxSMAATables::SearchTexBytes();
	for (const searchCase_s& c : cases) {
		const int delta = c.rightward ? zoxSMAATables::SearchDeltaRight(c.left, c.top)
									  : zoxSMAATables::SearchDeltaLeft(c.left, c.top);
		EXPECT_EQ(delta, c.delta) << c.name;
		const int column = zoxSMAATables::SearchFetch(c.left) + (c.rightward ? 33 : 0);
		const int row = 32 - zoxSMAATables::SearchFetch(c.top);
		ASSERT_LT(row, zoxSMAATables::SEARCH_HEIGHT) << c.name;
		ASSERT_LT(column, zoxSMAATables::SEARCH_WIDTH) << c.name;
		EXPECT_EQ(table[row * zoxSMAATables::SEARCH_WIDTH + column], 127 * c.delta) << c.name;
	}
}

TEST(zoxSMAATables, SegmentAreaIsTheTrapezoidOrTheTwoTriangles) {
	struct segmentCase_s {
		const char* name;
		double p1x, p1y, p2x, p2y;
		int x;
		double below, above;
	};
	const segmentCase_s cases[] = {
		{"flat below", 0, -0.5, 4, -0.5, 1, 0.5, 0.0},
		{"rising, all above", 0, 0.0, 2, 1.0, 1, 0.0, 0.75},
		{"crossing mid-pixel", 0, -0.5, 1, 0.5, 0, 0.125, 0.125},
		{"pixel outside the segment", 0, -0.5, 2, 0.5, 3, 0.0, 0.0},
	};
	for (const segmentCase_s& c : cases) {
		const areaPair_s a = zoxSMAATables::SegmentArea(c.p1x, c.p1y, c.p2x, c.p2y, c.x);
		EXPECT_NEAR(a.first, c.below, 1e-9) << c.name;
		EXPECT_NEAR(a.second, c.above, 1e-9) << c.name;
	}
}

TEST(zoxSMAATables, OrthogonalAreasMirrorAcrossTheLineAndAlongIt) {
	for (double left = 0; left < 20; left += 1) {
		for (double right = 0; right < 20; right += 1) {
			const areaPair_s belowLeft = zoxSMAATables::OrthogonalArea(kBelowLeft, left, right, 0.0);
			const areaPair_s belowRight = zoxSMAATables::OrthogonalArea(kBelowRight, right, left, 0.0);
			const areaPair_s aboveLeft = zoxSMAATables::OrthogonalArea(kAboveLeft, left, right, 0.0);
			const areaPair_s aboveRight = zoxSMAATables::OrthogonalArea(kAboveRight, right, left, 0.0);
			// Left to right: the same area at the mirrored distances.
			EXPECT_NEAR(belowLeft.first, belowRight.first, 1e-9) << left << ", " << right;
			EXPECT_NEAR(aboveLeft.second, aboveRight.second, 1e-9) << left << ", " << right;
			// Below to above: the two sides trade places.
			EXPECT_NEAR(belowLeft.first, aboveLeft.second, 1e-9) << left << ", " << right;
			EXPECT_NEAR(belowLeft.second, aboveLeft.first, 1e-9) << left << ", " << right;
			for (int pattern = 0; pattern < 16; ++pattern) {
				const areaPair_s a = zoxSMAATables::OrthogonalArea(pattern, left, right, 0.0);
				EXPECT_GE(a.first, 0.0);
				EXPECT_GE(a.second, 0.0);
				EXPECT_LE(a.first + a.second, 0.5 + 1e-9) << "pattern " << pattern << ": at most half a pixel";
			}
		}
	}
}

TEST(zoxSMAATables, AreaNearALinesEndIsLargerThanInItsMiddle) {
	// An L-shaped line 21 pixels long: the pixel next to the crossing edge
	// blends most, the one in the middle of the line not at all.
	const areaPair_s end = zoxSMAATables::OrthogonalArea(kBelowLeft, 0, 20, 0.0);
	const areaPair_s middle = zoxSMAATables::OrthogonalArea(kBelowLeft, 10, 10, 0.0);
	EXPECT_GT(end.first, 0.4);
	EXPECT_LT(middle.first, 0.05);
}

TEST(zoxSMAATables, AreaTextureHoldsTheAreasAtTheSquareRootsOfTheDistances) {
	const uint8_t* bytes = zoxSMAATables::AreaTexBytes();
	struct placeCase_s {
		int pattern;
		int tileX;
		int tileY;
	};
	// The tile of a pattern is its end codes: 0 none, 1 above, 3 below, 4 both.
	const placeCase_s cases[] = {{kBelowLeft, 3, 0}, {kAboveLeft, 1, 0}, {kBelowRight, 0, 3}, {kAboveRight, 0, 1},
		{kAboveLeft | kBelowRight, 1, 3}};
	for (const placeCase_s& c : cases) {
		for (int i : {0, 2, 5, 15}) {
			for (int j : {0, 3, 15}) {
				const areaPair_s a = zoxSMAATables::OrthogonalArea(c.pattern, i * i, j * j, 0.0);
				const int x = c.tileX * zoxSMAATables::ORTHO_TILE + i;
				const int y = c.tileY * zoxSMAATables::ORTHO_TILE + j;
				const uint8_t* texel = bytes + (y * zoxSMAATables::AREA_WIDTH + x) * 2;
				EXPECT_NEAR(texel[0], a.first * 255.0, 0.51) << "pattern " << c.pattern << " at " << i << ", " << j;
				EXPECT_NEAR(texel[1], a.second * 255.0, 0.51) << "pattern " << c.pattern << " at " << i << ", " << j;
			}
		}
	}
	// Ends crossed on both sides blend nothing, in every band.
	for (int band = 0; band < zoxSMAATables::SUBPIXEL_BANDS; ++band) {
		for (int j = 0; j < zoxSMAATables::ORTHO_TILE; ++j) {
			for (int i = 0; i < zoxSMAATables::ORTHO_TILE; ++i) {
				const int y = band * 80 + 4 * zoxSMAATables::ORTHO_TILE + j;
				const int x = 4 * zoxSMAATables::ORTHO_TILE + i;
				EXPECT_EQ(bytes[(y * zoxSMAATables::AREA_WIDTH + x) * 2], 0);
			}
		}
	}
}

TEST(zoxSMAATables, DiagonalLinesCutThePixelsTheyCross) {
	// An unbent diagonal through the pixel corners cuts nothing off; bent
	// up at the start, the first pixel loses part of its lower side.
	const areaPair_s straight = zoxSMAATables::DiagonalArea(0, 3, 3, 0.0, 0.0);
	EXPECT_NEAR(straight.first, 0.0, 1e-9);
	EXPECT_NEAR(straight.second, 0.0, 1e-9);
	const areaPair_s bent = zoxSMAATables::DiagonalArea(1, 0, 3, 0.0, 0.0);
	EXPECT_GT(bent.first + bent.second, 0.05);
	EXPECT_LT(bent.first + bent.second, 0.5);
}

}
