// The render utilities on a recording render state: where their quads land
// (vertices through the matrices in force at the draw), which states they
// set and leave, the scissor arithmetic, render-target binding and
// resolving, the statistics queue and its layout, and the frustum-corner
// quad's buffers.
#include "renderer/zoxRenderUtils.h"
#include "zoxRenderUtilsFakes.h"

#include "renderer/zoxRenderResource.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Tolerance for results that went through a division or a matrix. Values that are stored and read
// back unchanged, such as colours and texture coordinates, are compared exactly instead.
constexpr float kEps = 1e-4f;

// Where a drawn vertex lands in normalised device coordinates.
zoxVec3 DeviceAt(const recordedDraw_s& draw, const drawnVertex_s& vertex) {
	// The model-view is applied before the projection, each taken from the draw record itself, so
	// the answer does not depend on matrices set or restored after the draw.
	const zoxVec3 eye = draw.modelView.TransformPoint(zoxVec3(vertex.x, vertex.y, vertex.z));
	return draw.projection.TransformPoint(eye);
}

// The bounds of a draw's vertices in device coordinates.
struct deviceBox_s {
	float left, right, top, bottom;
};

// Device y grows upwards, so top is the largest y and bottom the smallest. Each bound starts at
// the far extreme of the opposite side, which lets the first vertex replace all four; a draw with
// no vertices comes back as that inverted box.
deviceBox_s DeviceBox(const recordedDraw_s& draw) {
	deviceBox_s box = {1e9f, -1e9f, -1e9f, 1e9f};
	for (const drawnVertex_s& vertex : draw.vertices) {
		const zoxVec3 p = DeviceAt(draw, vertex);
		box.left = std::min(box.left, p.x);
		box.right = std::max(box.right, p.x);
		box.top = std::max(box.top, p.y);
		box.bottom = std::min(box.bottom, p.y);
	}
	return box;
}

// The texture coordinate v at the vertices drawn at the window's top edge
// (device y of the box's top) and at its bottom edge.
void EdgeV(const recordedDraw_s& draw, float& topV, float& bottomV) {
	// The edges are found from the transformed vertices rather than from vertex order, so the
	// check holds for any triangle order. An output is written only when a vertex lies on its
	// edge, and callers preset both to -1, which no expected v equals, to expose an edge that was
	// never matched.
	const deviceBox_s box = DeviceBox(draw);
	for (const drawnVertex_s& vertex : draw.vertices) {
		const float y = DeviceAt(draw, vertex).y;
		if (std::fabs(y - box.top) < kEps) {
			topV = vertex.v;
		} else if (std::fabs(y - box.bottom) < kEps) {
			bottomV = vertex.v;
		}
	}
}

// Returns the last count calls. The std::min keeps the start iterator inside the vector when fewer
// calls were recorded; the whole list is returned then, and the caller's comparison fails instead
// of reading before the beginning.
std::vector<std::string> Tail(const std::vector<std::string>& calls, size_t count) {
	return std::vector<std::string>(calls.end() - std::min(count, calls.size()), calls.end());
}

// Builds a matrix recognisable by its value: two elements, 0 and 13, differ from a
// default-constructed one. Distinct values for projection and model-view (3 and 5 in the fixture)
// also reveal the two being swapped.
zoxMatrix Marker(float value) {
	zoxMatrix matrix;
	matrix[0] = value;
	matrix[13] = value;
	return matrix;
}

// ---------------------------------------------------------------------------
// Pure arithmetic

TEST(RenderUtilsFixedRatio, LargestCentredRectangleOfTheRatio) {
	// The ratio side that hits the window first is kept whole, the other is scaled from it and the
	// remainder is split evenly. For 1920x1080 at 4:3 the height stays 1080, the width is 1080 * 4
	// / 3 = 1440, and x is (1920 - 1440) / 2 = 240.
	struct ratioCase_s {
		float windowWidth, windowHeight, ratioWidth, ratioHeight;
		renderRect_t expected;
	};
	const ratioCase_s cases[] = {
		{1920, 1080, 4, 3, {240, 0, 1440, 1080}},   // wide window: bars left and right
		{1080, 1920, 4, 3, {0, 555, 1080, 810}},    // tall window: bars above and below
		{1280, 720, 16, 9, {0, 0, 1280, 720}},      // same ratio: the whole window
		{800, 600, 16, 9, {0, 75, 800, 450}},
		{640, 480, 1, 1, {80, 0, 480, 480}},
	};
	for (const ratioCase_s& c : cases) {
		const renderRect_t rect =
			zoxRenderUtils::FixedRatioRect(c.windowWidth, c.windowHeight, c.ratioWidth, c.ratioHeight);
		// Sizes are cast to int only for the message, so a failing row can be told apart from the
		// others.
		const std::string name = std::to_string(int(c.windowWidth)) + "x" + std::to_string(int(c.windowHeight)) +
			" at " + std::to_string(int(c.ratioWidth)) + ":" + std::to_string(int(c.ratioHeight));
		EXPECT_NEAR(rect.x, c.expected.x, kEps) << name;
		EXPECT_NEAR(rect.y, c.expected.y, kEps) << name;
		EXPECT_NEAR(rect.width, c.expected.width, kEps) << name;
		EXPECT_NEAR(rect.height, c.expected.height, kEps) << name;
	}
}

TEST(RenderUtilsScissor, ScreenRectangleWidenedAndFlippedToTheBottomLeftOrigin) {
	// For a viewport at the origin the left edge moves out by one and clamps at 0, and both ends
	// are counted. In the second row x is 10 - 1 = 9 and the width 29 - 9 + 1 = 21. The y is
	// flipped from the lower edge: 480 - 39 - 1 = 440. In the fourth row that gives 480 - 520 - 1
	// = -41, clamped to 0, while the height is still 520 - 469 + 1 = 52.
	struct scissorCase_s {
		const char* name;
		int32_t vx, vy, vh;
		int32_t x1, y1, x2, y2;
		scissorRect_t expected;
	};
	const scissorCase_s cases[] = {
		{"top-left corner of a 640x480 view", 0, 0, 480, 0, 0, 99, 49, {0, 430, 101, 51}},
		{"inside the view", 0, 0, 480, 10, 20, 29, 39, {9, 440, 21, 21}},
		{"offset viewport", 100, 50, 300, 150, 60, 249, 159, {49, 140, 201, 151}},
		{"below the view: y clamps, height measured from the unclamped corner", 0, 0, 480, 5, 470, 20, 520,
			{4, 0, 17, 52}},
		{"inverted rectangle has no size", 0, 0, 480, 50, 50, 10, 10, {49, 469, 0, 0}},
	};
	for (const scissorCase_s& c : cases) {
		const scissorRect_t rect = zoxRenderUtils::ScissorFromScreenRect(c.vx, c.vy, c.vh, c.x1, c.y1, c.x2, c.y2);
		EXPECT_EQ(rect.x, c.expected.x) << c.name;
		EXPECT_EQ(rect.y, c.expected.y) << c.name;
		EXPECT_EQ(rect.width, c.expected.width) << c.name;
		EXPECT_EQ(rect.height, c.expected.height) << c.name;
	}
}

TEST(RenderUtilsStats, ValueColumnStepsPastLongLabels) {
	// The value column starts at 192 and moves right by 160 when the label reaches 20 characters,
	// then again for every 16 more. The rows sit on both sides of each step: 19 and 20, 35 and 36,
	// 51 and 52. A label of 1000 has passed 62 steps, so 192 + 62 * 160 = 10112.
	struct columnCase_s {
		uint32_t labelLength;
		float x;
	};
	const columnCase_s cases[] = {
		{0, 192}, {19, 192}, {20, 352}, {35, 352}, {36, 512}, {51, 512}, {52, 672}, {1000, 10112},
	};
	for (const columnCase_s& c : cases) {
		EXPECT_EQ(zoxRenderUtils::StatsValueX(c.labelLength), c.x) << "label of " << c.labelLength << " characters";
	}
}

// Corners run left to right, then top to bottom: 0 and 1 on the top edge, 2 and 3 on the bottom.
// Only v depends on the device flag; positions, u and the corner numbers must be the same in both
// cases.
TEST(RenderUtilsFrustumCorners, CornersNumberedFromTopLeftWithVPerDevice) {
	struct cornerCase_s {
		bool reversed;
		float topV, bottomV;
	};
	const cornerCase_s cases[] = {{true, 1.0f, 0.0f}, {false, 0.0f, 1.0f}};
	const zoxColor colour(10, 20, 30, 40);
	for (const cornerCase_s& c : cases) {
		frustumCornerVertex_t vertices[4];
		zoxRenderUtils::BuildFrustumCornerVertices(300, 200, c.reversed, colour, vertices);
		const frustumCornerVertex_t expected[4] = {
			{0, 0, 0, 0, c.topV, colour, 0},
			{300, 0, 0, 1, c.topV, colour, 1},
			{0, 200, 0, 0, c.bottomV, colour, 2},
			{300, 200, 0, 1, c.bottomV, colour, 3},
		};
		for (int i = 0; i < 4; ++i) {
			const std::string name = std::string(c.reversed ? "reversed" : "upright") + " corner " + std::to_string(i);
			EXPECT_EQ(vertices[i].x, expected[i].x) << name;
			EXPECT_EQ(vertices[i].y, expected[i].y) << name;
			// Compared with a literal zero, as z is flat for every corner in both device cases.
			EXPECT_EQ(vertices[i].z, 0.0f) << name;
			EXPECT_EQ(vertices[i].u, expected[i].u) << name;
			EXPECT_EQ(vertices[i].v, expected[i].v) << name;
			EXPECT_EQ(vertices[i].colour, colour) << name;
			EXPECT_EQ(vertices[i].corner, i) << name;
		}
	}
}

// ---------------------------------------------------------------------------
// Statistics queue

class RenderUtilsStatsQueue : public ::testing::Test {
protected:
	// The queue is reached through static calls and outlives a single test, so it is emptied on
	// both sides: before, to drop what another test queued, and after, so that nothing leaks into
	// tests using a different fixture.
	void SetUp() override { zoxRenderUtils::ClearStatTexts(); }
	void TearDown() override { zoxRenderUtils::ClearStatTexts(); }
};

TEST_F(RenderUtilsStatsQueue, EntriesKeepLabelAndFormattedValue) {
	// Longer than the formatting buffer on purpose. The value must be cut to 1023 characters plus
	// the terminator, not overrun the buffer or be dropped.
	const std::string longValue(3000, 'v');
	zoxRenderUtils::PrintStatsText("fps", "%d", 60);
	// A null label and a null format are both accepted and still queue an entry with empty
	// strings. That entry differs from line spacing only by the spacing flag, which is why the
	// flag is checked for each entry.
	zoxRenderUtils::PrintStatsText(nullptr, nullptr);
	zoxRenderUtils::AddDebugLineSpacing();
	zoxRenderUtils::PrintStatsText(nullptr, "%s/%s", "a", "b");
	zoxRenderUtils::PrintStatsText("label only", nullptr);
	zoxRenderUtils::PrintStatsText("long", "%s", longValue.c_str());

	struct entry_s {
		const char* label;
		std::string value;
		bool spacing;
	};
	const entry_s expected[] = {
		{"fps", "60", false},
		{"", "", false},
		{"", "", true},
		{"", "a/b", false},
		{"label only", "", false},
		{"long", std::string(1023, 'v'), false}, // the 1024-byte buffer's worth
	};
	// A fatal check, because the loop below indexes the queue by the expected count and must not
	// run past its end.
	ASSERT_EQ(zoxRenderUtils::QueuedStatsCount(), std::size(expected));
	for (uint32_t i = 0; i < std::size(expected); ++i) {
		const queuedStatsText_t& line = zoxRenderUtils::QueuedStats(i);
		EXPECT_STREQ(line.label.c_str(), expected[i].label) << "entry " << i;
		EXPECT_EQ(std::string(line.value.c_str()), expected[i].value) << "entry " << i;
		EXPECT_EQ(line.spacing, expected[i].spacing) << "entry " << i;
	}
}

TEST_F(RenderUtilsStatsQueue, ClearEmptiesAndReusedEntriesShowOnlyNewText) {
	// 300 entries force the storage to grow more than once past 128 or by a large step. Reading
	// back entries 130 and 299 afterwards shows that text written on the far side of the first
	// limit is intact.
	for (int i = 0; i < 300; ++i) {
		zoxRenderUtils::PrintStatsText("old label", "old %d", i);
	}
	ASSERT_EQ(zoxRenderUtils::QueuedStatsCount(), 300u) << "the queue grows past its first 128 entries";
	EXPECT_STREQ(zoxRenderUtils::QueuedStats(299).value.c_str(), "old 299");
	EXPECT_STREQ(zoxRenderUtils::QueuedStats(130).value.c_str(), "old 130");

	zoxRenderUtils::ClearStatTexts();
	EXPECT_EQ(zoxRenderUtils::QueuedStatsCount(), 0u);

	// After a clear, the first slots are used again. Both new entries carry no text, so any
	// leftover "old label" or "old 0" would show up here; the spacing flag likewise has to be set
	// afresh for each entry.
	zoxRenderUtils::AddDebugLineSpacing();
	zoxRenderUtils::PrintStatsText(nullptr, nullptr);
	ASSERT_EQ(zoxRenderUtils::QueuedStatsCount(), 2u);
	for (uint32_t i = 0; i < 2; ++i) {
		EXPECT_STREQ(zoxRenderUtils::QueuedStats(i).label.c_str(), "") << "entry " << i;
		EXPECT_STREQ(zoxRenderUtils::QueuedStats(i).value.c_str(), "") << "entry " << i;
	}
	EXPECT_TRUE(zoxRenderUtils::QueuedStats(0).spacing);
	EXPECT_FALSE(zoxRenderUtils::QueuedStats(1).spacing);
}

// Lines start at y 32 and step by 16 for each queue entry, including entries that draw nothing.
// The third visible label, for example, is entry 4 counted from 0, so the missing label and its
// value land at 32 + 4 * 16 = 96.
TEST_F(RenderUtilsStatsQueue, LayoutPlacesLabelsGreenValuesYellowOneLineStepEach) {
	zoxRenderUtils::PrintStatsText("fps", "%d", 60);
	zoxRenderUtils::PrintStatsText(nullptr, nullptr);
	zoxRenderUtils::AddDebugLineSpacing();
	zoxRenderUtils::PrintStatsText("twenty characters!!!", "v");
	zoxRenderUtils::PrintStatsText(nullptr, "value only");
	zoxRenderUtils::PrintStatsText("label only", nullptr);
	zoxRenderUtils::PrintStatsText("a label of thirty-six characters....", "far");

	const zoxColor green(0, 255, 0, 255);
	const zoxColor yellow(255, 255, 0, 255);
	struct draw_s {
		const char* text;
		float x, y;
		zoxColor colour;
	};
	// Empty strings yield no draw, so seven entries give eight draws. The value's x follows the
	// length of its own label: 20 characters move "v" to 352, 36 move "far" to 512, and with no
	// label the value stays at 192 rather than sliding into the label column.
	const draw_s expected[] = {
		{"fps", 32, 32, green},
		{"60", 192, 32, yellow},
		// y 48: the empty line; y 64: the spacing line.
		{"twenty characters!!!", 32, 80, green},
		{"v", 352, 80, yellow},
		{"value only", 192, 96, yellow},
		{"label only", 32, 112, green},
		{"a label of thirty-six characters....", 32, 128, green},
		{"far", 512, 128, yellow},
	};
	std::vector<statsTextDraw_t> draws;
	// The queue is handed over as a pointer to its first entry plus a count, so this relies on the
	// entries being contiguous in memory.
	zoxRenderUtils::LayoutStatsText(&zoxRenderUtils::QueuedStats(0), zoxRenderUtils::QueuedStatsCount(), draws);
	ASSERT_EQ(draws.size(), std::size(expected));
	for (size_t i = 0; i < draws.size(); ++i) {
		EXPECT_STREQ(draws[i].text, expected[i].text) << "draw " << i;
		EXPECT_EQ(draws[i].x, expected[i].x) << expected[i].text;
		EXPECT_EQ(draws[i].y, expected[i].y) << expected[i].text;
		EXPECT_EQ(draws[i].colour, expected[i].colour) << expected[i].text;
	}
}

// ---------------------------------------------------------------------------
// Quads on the recording state

class RenderUtilsDraw : public ::testing::Test {
protected:
	// Small unequal sides keep the arithmetic easy and expose swapped axes: one pixel is 2 / 100 =
	// 0.02 device units across but 2 / 50 = 0.04 down.
	static constexpr int32_t W = 100;
	static constexpr int32_t H = 50;

	RenderUtilsDraw() : rhi(W, H) {}

	void SetUp() override {
		// The lasting matrices a caller had set; every scoped override must
		// hand them back.
		zoxRenderUtils::SetProjectionMatrix(Marker(3.0f));
		zoxRenderUtils::SetModelViewMatrix(Marker(5.0f));
		// Fatal, since the restore checks read through this pointer and a failure in SetUp keeps
		// the test body from running.
		ASSERT_NE(rhi.state.block, nullptr);
	}

	// Reads the matrices back from the view block itself, the projection at byte 0 and the
	// model-view at byte 64, directly after it. A test may call this only while the SetUp markers
	// are still expected to be in force.
	void ExpectMatricesRestored(const char* name) {
		EXPECT_EQ(rhi.state.block->Read<zoxMatrix>(0), Marker(3.0f)) << name << ": projection not restored";
		EXPECT_EQ(rhi.state.block->Read<zoxMatrix>(64), Marker(5.0f)) << name << ": model-view not restored";
	}

	// Googletest builds a new fixture object for each test, so the recorded calls and draws start
	// afresh each time. Within one test they accumulate, hence the clear() calls in the table
	// loops.
	ScopedRecordingRHI rhi;
};

TEST_F(RenderUtilsDraw, ScreenQuadCoversItsRectangleWhereZeroSizeMeansTheWindow) {
	// Window pixels map to device units with y turned over. For the second row, with a 100x50
	// window, left is -1 + 2 * 10 / 100 = -0.8 and right, at pixel 110, is 1.2; top is 1 - 2 * 10
	// / 50 = 0.6 and bottom, at pixel 60, is -1.4. A zero size therefore means the full window
	// size, not the space left over.
	struct screenQuadCase_s {
		const char* name;
		float x, y, width, height;
		bool reversed;
		deviceBox_s box; // in device coordinates: window left -1, right 1, top 1, bottom -1
		float topV, bottomV;
	};
	const screenQuadCase_s cases[] = {
		{"whole window", 0, 0, 0, 0, true, {-1, 1, 1, -1}, 1, 0},
		{"zero size from (10, 10) reaches a window's size past it", 10, 10, 0, 0, true, {-0.8f, 1.2f, 0.6f, -1.4f}, 1, 0},
		{"sized rectangle", 25, 0, 50, 25, true, {-0.5f, 0.5f, 1, 0}, 1, 0},
		{"upright device", 0, 0, 0, 0, false, {-1, 1, 1, -1}, 0, 1},
	};
	const zoxColor colour(1, 2, 3, 4);
	for (const screenQuadCase_s& c : cases) {
		// The flag has to be set before the draw, because v is chosen while the quad is built.
		// Positions are expected to be the same for either value.
		rhi.context.reversed = c.reversed;
		rhi.state.draws.clear();
		rhi.state.calls.clear();
		zoxRenderUtils::DrawScreenQuad(c.x, c.y, c.width, c.height, colour);
		ASSERT_EQ(rhi.state.draws.size(), 1u) << c.name;
		const recordedDraw_s& draw = rhi.state.draws[0];
		ASSERT_EQ(draw.vertices.size(), 6u) << c.name;
		const deviceBox_s box = DeviceBox(draw);
		EXPECT_NEAR(box.left, c.box.left, kEps) << c.name;
		EXPECT_NEAR(box.right, c.box.right, kEps) << c.name;
		EXPECT_NEAR(box.top, c.box.top, kEps) << c.name;
		EXPECT_NEAR(box.bottom, c.box.bottom, kEps) << c.name;
		float topV = -1, bottomV = -1;
		EdgeV(draw, topV, bottomV);
		EXPECT_EQ(topV, c.topV) << c.name;
		EXPECT_EQ(bottomV, c.bottomV) << c.name;
		for (const drawnVertex_s& vertex : draw.vertices) {
			EXPECT_EQ(vertex.colour, colour) << c.name;
			EXPECT_EQ(vertex.z, 0.0f) << c.name;
		}
		// The whole list is compared, so an extra, missing or reordered state call fails too. A
		// deliberate change to the states this quad sets has to be made here as well.
		EXPECT_EQ(rhi.state.calls,
			(std::vector<std::string>{"SetScissorRectState 0", "ClearScissorRect", "ResetViewPort", "SetDepth 0",
				"SetDepthMask 0", "SetCull 0", "DrawIndexedGeometry", "SetDepthMask 1"}))
			<< c.name << ": scissor off, whole viewport, no depth or culling, depth writes back on";
		ExpectMatricesRestored(c.name);
	}
}

TEST_F(RenderUtilsDraw, ViewportQuadFillsTheViewportAndLeavesDepthWritesOff) {
	// An offset viewport of a size unlike the window's: the quad must still span -1 to 1, which it
	// would not if it were laid out from the window size or if the viewport's origin leaked into
	// the positions.
	rhi.state.viewport = {7, 9, 40, 20};
	zoxRenderUtils::DrawViewportQuad(zoxColor::white);
	ASSERT_EQ(rhi.state.draws.size(), 1u);
	const deviceBox_s box = DeviceBox(rhi.state.draws[0]);
	EXPECT_NEAR(box.left, -1, kEps);
	EXPECT_NEAR(box.right, 1, kEps);
	EXPECT_NEAR(box.top, 1, kEps);
	EXPECT_NEAR(box.bottom, -1, kEps);
	float topV = -1, bottomV = -1;
	EdgeV(rhi.state.draws[0], topV, bottomV);
	EXPECT_EQ(topV, 1.0f);
	EXPECT_EQ(bottomV, 0.0f);
	EXPECT_EQ(rhi.state.calls,
		(std::vector<std::string>{"SetDepth 0", "SetDepthMask 0", "SetCull 0", "DrawIndexedGeometry"}))
		<< "no scissor or viewport change, and depth writes stay off";
	ExpectMatricesRestored("viewport quad");
}

TEST_F(RenderUtilsDraw, FixedRatioQuadIsCentredAndLeavesTheViewportOrtho) {
	// The window and the viewport are set to the same size, so the pixel rectangle from
	// FixedRatioRect and the orthographic mapping agree with each other.
	rhi.app.m_iWidth = 1920;
	rhi.app.m_iHeight = 1080;
	rhi.state.viewport = {0, 0, 1920, 1080};
	zoxRenderUtils::DrawScreenFixedRatioQuad(4, 3, zoxColor::red);
	ASSERT_EQ(rhi.state.draws.size(), 1u);
	const recordedDraw_s& draw = rhi.state.draws[0];
	// These bounds are taken from the raw vertices in pixels, where y grows downwards, so top is
	// the minimum here, the reverse of DeviceBox.
	float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
	for (const drawnVertex_s& vertex : draw.vertices) {
		left = std::min(left, vertex.x);
		right = std::max(right, vertex.x);
		top = std::min(top, vertex.y);
		bottom = std::max(bottom, vertex.y);
	}
	EXPECT_EQ(left, 240.0f);
	EXPECT_EQ(right, 240.0f + 1440.0f);
	EXPECT_EQ(top, 0.0f);
	EXPECT_EQ(bottom, 1080.0f);
	EXPECT_EQ(rhi.state.calls, (std::vector<std::string>{"DrawIndexedGeometry"})) << "no other state changes";
	// The orthographic set-up over the viewport stays after the call.
	const deviceBox_s box = DeviceBox(draw);
	// The left bar is 240 of 1920 pixels wide, and -1 + 2 * 240 / 1920 = -0.75; the right edge
	// mirrors it.
	EXPECT_NEAR(box.left, -0.75f, kEps);
	EXPECT_NEAR(box.right, 0.75f, kEps);
	// Unlike the other quads, this one replaces the caller's matrices. The projection becomes a
	// default matrix and the whole pixel-to-device mapping sits in the model-view, so a caller
	// needing its own matrices afterwards has to set them again.
	EXPECT_EQ(rhi.state.block->Read<zoxMatrix>(0), zoxMatrix());
	EXPECT_EQ(rhi.state.block->Read<zoxMatrix>(64), draw.modelView);
}

TEST_F(RenderUtilsDraw, BlackOverlayAlphaFollowsOpacityWithinZeroToOne) {
	struct overlayCase_s {
		float opacity;
		uint8_t alpha;
	};
	// Opacity is clamped to 0..1 and scaled by 255 with the fraction dropped: 0.5 gives 127.5 and
	// so 127. The last two rows show that values outside the range saturate instead of wrapping
	// around in the 8-bit alpha.
	const overlayCase_s cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {1.5f, 255}, {-0.25f, 0}};
	for (const overlayCase_s& c : cases) {
		rhi.state.draws.clear();
		zoxRenderUtils::DrawBlackOverlay(c.opacity);
		ASSERT_EQ(rhi.state.draws.size(), 1u) << c.opacity;
		const deviceBox_s box = DeviceBox(rhi.state.draws[0]);
		EXPECT_NEAR(box.left, -1, kEps) << c.opacity;
		EXPECT_NEAR(box.bottom, -1, kEps) << c.opacity;
		for (const drawnVertex_s& vertex : rhi.state.draws[0].vertices) {
			EXPECT_EQ(vertex.colour, zoxColor(0, 0, 0, c.alpha)) << "opacity " << c.opacity;
		}
	}
}

TEST_F(RenderUtilsDraw, SimpleQuadsDrawTheirCornersInTriangleOrder) {
	struct corner_s {
		float x, y, z, u, v;
	};
	struct quadCase_s {
		const char* name;
		// A plain function pointer is enough because the lambdas capture nothing, and it lets
		// differently shaped overloads share one table.
		void (*draw)(const zoxColor&);
		std::vector<corner_s> expected; // six vertices, in index order
	};
	// Corners of the upright quad from a (1, 2) to b (3, 4), z 5 to 6.
	const corner_s a0 = {1, 2, 5, 0, 0}, b0 = {3, 4, 5, 1, 0}, a1 = {1, 2, 6, 0, 1}, b1 = {3, 4, 6, 1, 1};
	// The four-corner quad.
	const corner_s p0 = {0, 0, 0, 0, 0}, p1 = {10, 0, 0, 1, 0}, p2 = {0, 10, 1, 0, 1}, p3 = {10, 10, 1, 1, 1};
	// Both forms share their middle edge, but they walk the corners differently: the two-point
	// quads go a0, b0, a1 and the four-corner one p0, p2, p1. Swapping either order would turn the
	// triangles' facing around.
	const quadCase_s cases[] = {
		{"textured quad", [](const zoxColor& c) { zoxRenderUtils::DrawTexturedQuad({1, 2}, {3, 4}, 5, 6, c); },
			{a0, b0, a1, a1, b0, b1}},
		{"white quad between two points",
			[](const zoxColor& c) { zoxRenderUtils::DrawQuad(zoxVec2(1, 2), zoxVec2(3, 4), 5, 6, c); },
			{a0, b0, a1, a1, b0, b1}},
		{"white quad of four corners",
			[](const zoxColor& c) {
				zoxRenderUtils::DrawQuad(zoxVec3(0, 0, 0), zoxVec3(10, 0, 0), zoxVec3(0, 10, 1), zoxVec3(10, 10, 1), c);
			},
			{p0, p2, p1, p1, p2, p3}},
	};
	const zoxColor colour(9, 8, 7, 6);
	for (const quadCase_s& c : cases) {
		rhi.state.draws.clear();
		c.draw(colour);
		// Exactly one draw must exist as soon as the call returns, so these helpers may not leave
		// vertices batched for a later flush.
		ASSERT_EQ(rhi.state.draws.size(), 1u) << c.name << ": drawn at once";
		const recordedDraw_s& draw = rhi.state.draws[0];
		ASSERT_EQ(draw.vertices.size(), c.expected.size()) << c.name;
		for (size_t i = 0; i < c.expected.size(); ++i) {
			const drawnVertex_s& got = draw.vertices[i];
			const corner_s& want = c.expected[i];
			EXPECT_EQ(got.x, want.x) << c.name << " vertex " << i;
			EXPECT_EQ(got.y, want.y) << c.name << " vertex " << i;
			EXPECT_EQ(got.z, want.z) << c.name << " vertex " << i;
			EXPECT_EQ(got.u, want.u) << c.name << " vertex " << i;
			EXPECT_EQ(got.v, want.v) << c.name << " vertex " << i;
			EXPECT_EQ(got.colour, colour) << c.name << " vertex " << i;
		}
		// The caller's matrices stay: these quads are placed by them.
		EXPECT_EQ(draw.modelView, Marker(5.0f)) << c.name;
	}
}

TEST_F(RenderUtilsDraw, ScissorScreenRectUsesTheViewport) {
	// The same numbers as the first row of the scissor table, so this checks only that the
	// viewport is read from the render state and the result is passed on as x, y, width, height.
	rhi.state.viewport = {0, 0, 640, 480};
	zoxRenderUtils::SetScissorScreenRect(0, 0, 99, 49);
	EXPECT_EQ(rhi.state.calls, (std::vector<std::string>{"SetScissorRect 0,430,101,51"}));
}

TEST_F(RenderUtilsDraw, PreparedTargetIsBoundWithAllAttachmentsAndScissoredToItsSize) {
	struct prepareCase_s {
		bool clear;
		std::string bind;
	};
	const prepareCase_s cases[] = {
		{true, "BindAndClearRenderTarget 0.25,0.5,0.75,1 15"},
		{false, "BindRenderTarget 15"},
	};
	// At 64x48 the target differs from the 100x50 window, so a viewport or scissor taken from the
	// window would be noticed. The target is reused for both rows; only the clear flag changes.
	zoxRefCountPtr<zoxRHIRenderTarget> target(new FakeCacheTarget(64, 48, zoxRHIRenderTarget::BUFFER_COLOR, 1));
	for (const prepareCase_s& c : cases) {
		rhi.state.calls.clear();
		zoxRenderUtils::BindAndPrepareRenderTarget(target.Get(), 0.25f, 0.5f, 0.75f, 1.0f, c.clear);
		// Binding comes first, then the viewport, then the scissor test and its rectangle. The
		// clear colour appears only in the clearing form; without it the four components have no
		// effect on the recorded calls.
		EXPECT_EQ(rhi.state.calls, (std::vector<std::string>{c.bind, "SetViewport 0,0,64,48",
									   "SetScissorRectState 1", "SetScissorRect 0,0,64,48"}))
			<< (c.clear ? "clearing" : "keeping");
	}
}

TEST_F(RenderUtilsDraw, ResolveDrawsTheSourceAttachmentIntoTheTextureThroughACachedTarget) {
	// Source and destination differ in size and format so that mix-ups show: the bound target must
	// take 64x32 from the destination, not 128x128 from the source. Attachment 2 is the only one
	// added, so falling back to attachment 0 would bind the wrong texture.
	zoxRefCountPtr<zoxRHIRenderTarget> source(new FakeCacheTarget(128, 128, zoxRHIRenderTarget::BUFFER_COLOR, 1));
	zoxRefCountPtr<zoxRHITexture> attached(new FakeCacheTexture(RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_RGBA8, 0, 128, 128, 1, 1));
	source->AddColorAttachment(2, attached.Get(), RPF_RGBA8, 0);
	zoxRefCountPtr<zoxRHITexture> destination(
		new FakeCacheTexture(RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_RGBA16F, 0, 64, 32, 1, 1));

	zoxRenderUtils::ResolveRenderTargetToTexture(source.Get(), destination->Get2DTexture(), 2);

	// The target is bound and prepared before the source texture, and unbound last. Blending is
	// switched off ahead of the draw so the source replaces the destination's contents rather than
	// mixing with them.
	EXPECT_EQ(rhi.state.calls,
		(std::vector<std::string>{"SetBlend 0", "SetActiveTexture 0", "SetMSAA 0", "BindAndClearRenderTarget 0,0,0,1 15",
			"SetViewport 0,0,64,32", "SetScissorRectState 1", "SetScissorRect 0,0,64,32", "BindTexture", "SetDepth 0",
			"SetDepthMask 0", "SetCull 0", "DrawIndexedGeometry", "UnBindRenderTarget"}));
	ASSERT_EQ(rhi.state.boundTextures.size(), 1u);
	EXPECT_EQ(rhi.state.boundTextures[0], attached.Get()) << "the source's attachment 2 is what is drawn";
	ASSERT_EQ(rhi.state.boundTargets.size(), 1u);
	zoxRHIRenderTarget* through = rhi.state.boundTargets[0];
	EXPECT_EQ(through->Width(), 64);
	EXPECT_EQ(through->Height(), 32);
	EXPECT_EQ(through->Samples(), 1);
	EXPECT_EQ(through->ColorTexture(0), destination.Get());
	EXPECT_NE(g_renderTargetCache.FindKeyOf(through), nullptr) << "the target comes from the cache";
	// The one remaining reference is the cache's own. A higher count would mean the resolve still
	// holds the target, which would keep the cache from being its sole owner.
	EXPECT_EQ(through->GetRefCount(), 1) << "the resolve let go of its target";
	ASSERT_EQ(rhi.state.draws.size(), 1u);
	const deviceBox_s box = DeviceBox(rhi.state.draws[0]);
	EXPECT_NEAR(box.left, -1, kEps);
	EXPECT_NEAR(box.right, 1, kEps);
	// White, so that the colour leaves the sampled source unchanged when the two are multiplied.
	EXPECT_EQ(rhi.state.draws[0].vertices[0].colour, zoxColor::white);
	EXPECT_TRUE(rhi.Assertions().empty());
	ExpectMatricesRestored("resolve");
}

TEST_F(RenderUtilsDraw, ResolveRefusesMissingSourceDestinationOrAttachment) {
	zoxRefCountPtr<zoxRHIRenderTarget> source(new FakeCacheTarget(16, 16, zoxRHIRenderTarget::BUFFER_COLOR, 1));
	zoxRefCountPtr<zoxRHITexture> destination(
		new FakeCacheTexture(RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_RGBA8, 0, 16, 16, 1, 1));
	struct refusalCase_s {
		const char* name;
		zoxRHIRenderTarget* source;
		zoxRHI2DTexture* destination;
		int attachment;
		// The text of the failed condition, compared literally with what the assertion reports.
		// Rewording a check in the resolve, even without changing its meaning, means changing this
		// table too.
		const char* assertion;
	};
	const refusalCase_s cases[] = {
		{"no source", nullptr, destination->Get2DTexture(), 0, "pSourceRenderTarget"},
		{"no destination", source.Get(), nullptr, 0, "pDest2DTexture"},
		{"attachment -1", source.Get(), destination->Get2DTexture(), -1,
			"nWhichAttachment >= 0 && nWhichAttachment < RHI_MAX_COLORATTACHMENTS"},
		{"attachment 4", source.Get(), destination->Get2DTexture(), 4,
			"nWhichAttachment >= 0 && nWhichAttachment < RHI_MAX_COLORATTACHMENTS"},
	};
	for (const refusalCase_s& c : cases) {
		// Earlier assertion boxes are dropped so that each row sees exactly one: its own. That
		// also proves the resolve returns at the first failed check instead of going on to report
		// a second.
		rhi.app.boxes.clear();
		rhi.state.calls.clear();
		zoxRenderUtils::ResolveRenderTargetToTexture(c.source, c.destination, c.attachment);
		EXPECT_EQ(rhi.Assertions(), (std::vector<std::string>{c.assertion})) << c.name;
		EXPECT_TRUE(rhi.state.calls.empty()) << c.name << ": nothing may be drawn after a failed check";
	}
}

TEST_F(RenderUtilsDraw, FrustumCornerQuadKeepsItsBuffersAndRewritesThemOnlyForANewColour) {
	// Start from no buffers, as after a device loss.
	zoxRenderResource::ReleaseAll();
	// Releasing all render resources takes the view block with it, so the block is created again
	// and the two marker matrices written once more; otherwise ExpectMatricesRestored would
	// compare against contents that no longer exist.
	zoxRenderView::g_cUniformBuffer.OnRHIInit();
	zoxRenderUtils::SetProjectionMatrix(Marker(3.0f));
	zoxRenderUtils::SetModelViewMatrix(Marker(5.0f));
	rhi.context.reversed = true;

	struct frameCase_s {
		const char* name;
		zoxColor colour;
		int32_t width, height;
		bool release; // the device's objects go before this call
		int maps;     // maps of the vertex buffer made so far
		bool newBuffer;
	};
	// The rows form a sequence and depend on their order. Creation supplies the first colour
	// without a map, so the count starts at 0; the changed colour adds one map and repeating it
	// adds none. After the release the count is 0 again because it belongs to the new buffer.
	const frameCase_s frames[] = {
		{"first use", zoxColor(0, 0, 0, 255), W, H, false, 0, true},
		{"same colour", zoxColor(0, 0, 0, 255), W, H, false, 0, false},
		{"new colour", zoxColor(200, 100, 50, 25), W, H, false, 1, false},
		{"same new colour", zoxColor(200, 100, 50, 25), W, H, false, 1, false},
		{"after the device went, at the new window size", zoxColor(1, 2, 3, 4), 300, 200, true, 0, true},
	};
	const zoxRHIBuffer* previous = nullptr;
	for (const frameCase_s& f : frames) {
		if (f.release) {
			zoxRenderResource::ReleaseAll();
			zoxRenderView::g_cUniformBuffer.OnRHIInit();
			zoxRenderUtils::SetProjectionMatrix(Marker(3.0f));
			zoxRenderUtils::SetModelViewMatrix(Marker(5.0f));
		}
		// Set before the draw because a new buffer takes its corner positions from the current
		// window size. In the last row, corners still laid out for 100x50 would not reach the
		// device edges of a 300x200 window.
		rhi.app.m_iWidth = f.width;
		rhi.app.m_iHeight = f.height;
		rhi.state.draws.clear();
		rhi.state.calls.clear();
		zoxRenderUtils::DrawScreenQuadWithFrustumCorners(f.colour);
		ASSERT_EQ(rhi.state.draws.size(), 1u) << f.name;
		const recordedDraw_s& draw = rhi.state.draws[0];
		const auto* vertexBuffer = static_cast<const FakeRecordingBuffer*>(draw.vertexBuffer);
		// With previous starting as null, the first frame counts as a new buffer without a special
		// case.
		EXPECT_EQ(vertexBuffer == previous, !f.newBuffer) << f.name;
		previous = vertexBuffer;
		EXPECT_EQ(vertexBuffer->usage, RBOU_DYNAMIC) << f.name;
		// Five floats for position and texture coordinates take 20 bytes, the colour 4 and the
		// corner number 4, making 28. A field added to the vertex changes this, the total size and
		// the layout.
		EXPECT_EQ(vertexBuffer->stride, 28u) << f.name;
		EXPECT_EQ(vertexBuffer->bytes.size(), 4u * 28u) << f.name;
		EXPECT_EQ(vertexBuffer->maps, f.maps) << f.name;
		EXPECT_EQ(draw.layoutElements, 4u) << f.name;
		ASSERT_EQ(draw.vertices.size(), 6u) << f.name;
		// Indices 0, 2, 1, 1, 2, 3 over corners numbered from the top left.
		const int32_t order[6] = {0, 2, 1, 1, 2, 3};
		for (int i = 0; i < 6; ++i) {
			const drawnVertex_s& vertex = draw.vertices[i];
			EXPECT_EQ(vertex.corner, order[i]) << f.name << " vertex " << i;
			EXPECT_EQ(vertex.colour, f.colour) << f.name << " vertex " << i;
			const zoxVec3 device = DeviceAt(draw, vertex);
			// Even corners are on the left and corners 0 and 1 on the top, so corner 2, for
			// example, must land at (-1, -1).
			EXPECT_NEAR(device.x, vertex.corner % 2 == 0 ? -1.0f : 1.0f, kEps) << f.name << " corner " << vertex.corner;
			EXPECT_NEAR(device.y, vertex.corner < 2 ? 1.0f : -1.0f, kEps) << f.name << " corner " << vertex.corner;
			EXPECT_EQ(vertex.v, vertex.corner < 2 ? 1.0f : 0.0f) << f.name << " corner " << vertex.corner;
		}
		// Only the last five calls are fixed here; what is set up before them is left open, unlike
		// the full list for DrawScreenQuad.
		EXPECT_EQ(Tail(rhi.state.calls, 5),
			(std::vector<std::string>{"SetDepth 0", "SetDepthMask 0", "SetCull 0", "DrawIndexedGeometry", "SetDepthMask 1"}))
			<< f.name;
		ExpectMatricesRestored(f.name);
	}
}

TEST_F(RenderUtilsDraw, WithoutTheViewBlockNothingIsDrawnAndNothingAsserts) {
	// Both the uniform buffer and the recorder's pointer to its block are taken away, so each
	// operation has to notice the missing block by itself.
	zoxRenderView::g_cUniformBuffer.OnRHIRelease();
	rhi.state.block = nullptr;
	// Gives ProcessStatsText something to draw; with an empty queue its row would pass without
	// testing anything.
	zoxRenderUtils::PrintStatsText("queued", "1");
	struct operationCase_s {
		const char* name;
		void (*run)();
	};
	const operationCase_s cases[] = {
		{"SetProjectionMatrix", [] { zoxRenderUtils::SetProjectionMatrix(zoxMatrix()); }},
		{"SetModelViewMatrix", [] { zoxRenderUtils::SetModelViewMatrix(zoxMatrix()); }},
		{"SetOrtho", [] { zoxRenderUtils::SetOrtho(); }},
		{"DrawScreenQuad", [] { zoxRenderUtils::DrawScreenQuad(zoxColor::white); }},
		{"DrawViewportQuad", [] { zoxRenderUtils::DrawViewportQuad(zoxColor::white); }},
		{"DrawScreenFixedRatioQuad", [] { zoxRenderUtils::DrawScreenFixedRatioQuad(4, 3, zoxColor::white); }},
		{"DrawBlackOverlay", [] { zoxRenderUtils::DrawBlackOverlay(1.0f); }},
		{"DrawScreenQuadWithFrustumCorners", [] { zoxRenderUtils::DrawScreenQuadWithFrustumCorners(zoxColor::white); }},
		{"ProcessStatsText", [] { zoxRenderUtils::ProcessStatsText(); }},
		{"Draw3DText", [] { zoxRenderUtils::Draw3DText(zoxMatrix(), 1.0f, zoxVec3(), zoxColor::white, "%d", 3); }},
	};
	for (const operationCase_s& c : cases) {
		rhi.state.draws.clear();
		c.run();
		EXPECT_TRUE(rhi.state.draws.empty()) << c.name;
		EXPECT_TRUE(rhi.Assertions().empty()) << c.name;
	}
	EXPECT_EQ(zoxRenderUtils::QueuedStatsCount(), 1u) << "drawing leaves the queue";
	// This fixture does not clear the queue itself, so the entry is removed here to keep it out of
	// later tests.
	zoxRenderUtils::ClearStatTexts();
}

}
