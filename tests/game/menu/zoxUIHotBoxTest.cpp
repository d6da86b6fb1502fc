// The menus' hot box on the toolkit's recording driver, drawn on the main
// thread so its device steps run at once against a render state that logs
// them: the tinted background of each style, the editing bevel, the
// selection bar's vertices, colours and triangles at two phases of its
// pulse, the pulse shared by every highlighted box, and a hidden box
// dropping its highlight.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "game/menu/widgets/zoxUIHotBox.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Logs the state the bar sets and starts a new batch frame whenever asked,
// so the batch never carries one test's vertices into the next.
class BarState : public zoxuitest::LoggingRenderState {
public:
	uint64_t FrameNumber() const override { return frame; }
	void SetBlendFormula(rhiSrcBlend_t source, rhiDstBlend_t destination, rhiSrcBlend_t, rhiDstBlend_t) override {
		log.push_back("BlendFormula " + std::to_string(source) + " " + std::to_string(destination));
	}
	void SetBlend(bool on) override { log.push_back(on ? "BlendOn" : "BlendOff"); }
	void SetDepth(bool on) override { log.push_back(on ? "DepthOn" : "DepthOff"); }
	void SetCull(bool on) override { log.push_back(on ? "CullOn" : "CullOff"); }
	// Counted across tests: the batch outlives each of them.
	static inline uint64_t frame = 1;
};

struct rgba_s {
	int r, g, b, a;
	bool operator==(const rgba_s&) const = default;
};

std::string Text(const rgba_s& c) {
	return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
		std::to_string(c.a) + ")";
}

bool Logged(const std::vector<std::string>& log, const std::string& line) {
	return std::find(log.begin(), log.end(), line) != log.end();
}

class zoxUIHotBoxTest : public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		previous = zoxRHI::cState;
		zoxRHI::cState = &barState;
		zoxUIHotBoxBar::SetTimer(0.0f);
	}
	void TearDown() override {
		zoxRHI::cState = previous;
		zoxUIHotBoxBar::SetTimer(0.0f);
		WidgetClassesTest::TearDown();
	}

	// A 300 x 30 box at (30, 40): its thirds fall on whole pixels.
	ag_box* OneBox(unsigned flags) {
		ag_box* column = OpenWindow(30, 40, 300, 200);
		ag_box* box = AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, flags);
		AG_BoxSetPadding(box, 15);
		ShowWindow();
		return box;
	}

	// A frame drawn on the main thread: the bar's steps run at once.
	std::vector<std::string> DrawNow() {
		++barState.frame;
		barState.log.clear();
		return Frame();
	}
	// The batch starts over at the first append of a frame: what it holds
	// of this frame is what the frame drew.
	uint32_t VerticesDrawn() const {
		return zoxRender::cVertexBatch->FrameMark() == barState.frame ? zoxRender::cVertexBatch->VertexCount() : 0;
	}

	BarState barState;
	zoxRHIState* previous = nullptr;
};

TEST_F(zoxUIHotBoxTest, HighlightedBoxDrawsTheBarsGridInThePulsesColours) {
	struct phase_s {
		const char* name;
		float t;
		rgba_s colours[16];
	};
	// The corners (2 - t, 128 - 64t, 1 - t/2) and (4 - 2t, 128 - 64t, 2 - t),
	// blended by thirds and truncated; only the four inner vertices opaque.
	const phase_s phases[] = {
		{"t = 0", 0.0f,
			{{2, 128, 1, 0}, {2, 128, 1, 0}, {3, 128, 1, 0}, {4, 128, 2, 0}, {2, 128, 1, 0}, {2, 128, 1, 255},
				{3, 128, 1, 255}, {3, 128, 1, 0}, {3, 128, 1, 0}, {3, 128, 1, 255}, {2, 128, 1, 255}, {2, 128, 1, 0},
				{4, 128, 2, 0}, {3, 128, 1, 0}, {2, 128, 1, 0}, {2, 128, 1, 0}}},
		{"t = 0.5", 0.5f,
			{{1, 96, 0, 0}, {2, 96, 1, 0}, {2, 96, 1, 0}, {3, 96, 1, 0}, {2, 96, 1, 0}, {2, 96, 1, 255},
				{2, 96, 1, 255}, {2, 96, 1, 0}, {2, 96, 1, 0}, {2, 96, 1, 255}, {2, 96, 1, 255}, {2, 96, 1, 0},
				{3, 96, 1, 0}, {2, 96, 1, 0}, {2, 96, 1, 0}, {1, 96, 0, 0}}},
	};
	ag_box* box = OneBox(0x12);
	AG_ZoxHotBoxSetFrame(box, true);
	const float columns[4] = {30, 130, 230, 330};
	const float rows[4] = {40, 50, 60, 70};
	for (const phase_s& phase : phases) {
		// The drawing moves the pulse on by one step first.
		const float timer = phase.t - zoxUIHotBoxBar::STEP;
		ASSERT_EQ(timer + zoxUIHotBoxBar::STEP, phase.t) << "the phase is reached exactly";
		zoxUIHotBoxBar::SetTimer(timer);
		const std::vector<std::string> log = DrawNow();
		EXPECT_TRUE(Logged(log, "DrawRectBlended 30,40,300,30 #00FF0010 2 5")) << phase.name;
		for (const char* step : {"BlendFormula 4 5", "DepthOff", "CullOff", "BlendOn"}) {
			EXPECT_TRUE(Logged(barState.log, step)) << phase.name << ": " << step;
		}
		ASSERT_EQ(VerticesDrawn(), 16u) << phase.name;
		const batchedVertex_s* v = zoxRender::cVertexBatch->Vertices();
		for (int k = 0; k < 4; ++k) {
			for (int i = 0; i < 4; ++i) {
				const batchedVertex_s& vertex = v[4 * k + i];
				EXPECT_EQ(vertex.x, columns[i]) << phase.name << " vertex " << 4 * k + i;
				EXPECT_EQ(vertex.y, rows[k]) << phase.name << " vertex " << 4 * k + i;
				const rgba_s colour{vertex.r, vertex.g, vertex.b, vertex.a};
				EXPECT_EQ(colour, phase.colours[4 * k + i])
					<< phase.name << " vertex " << 4 * k + i << " is " << Text(colour) << ", expected "
					<< Text(phase.colours[4 * k + i]);
			}
		}
		// Two triangles a cell, cell by cell, row band by row band.
		std::vector<uint32_t> expected;
		for (uint32_t k = 0; k < 3; ++k) {
			for (uint32_t i = 0; i < 3; ++i) {
				const uint32_t n = 4 * k + i;
				expected.insert(expected.end(), {n, n + 1, n + 4, n + 1, n + 5, n + 4});
			}
		}
		const uint32_t count = zoxRender::cVertexBatch->IndexCount();
		const std::vector<uint32_t> drawn(zoxRender::cVertexBatch->Indices(), zoxRender::cVertexBatch->Indices() + count);
		EXPECT_EQ(drawn, expected) << phase.name;
	}
}

TEST_F(zoxUIHotBoxTest, StyleBitsTintTheBackgroundAndEditingDrawsTheBevel) {
	struct style_s {
		unsigned flags;
		const char* background;
		bool bevel;
	};
	const style_s styles[] = {
		{0x12, "#00FF0010", false},
		{0x32, "#00FF0008", false}, // fainter
		{0x92, "#000F0040", false}, // dark: four times as dense
		{0xb2, "#000F0020", false},
		{0x52, "#00FF0010", true},  // editing
	};
	for (const style_s& style : styles) {
		ag_box* box = OneBox(style.flags);
		const std::vector<std::string> log = DrawNow();
		EXPECT_TRUE(Logged(log, std::string("DrawRectBlended 30,40,300,30 ") + style.background + " 2 5"))
			<< std::hex << style.flags;
		// Sunken (negative depth): top and left darker, bottom and right lighter.
		const std::vector<std::string> bevel = {"DrawLineH 30 329 40 #BD8339FF", "DrawLineV 30 40 69 #BD8339FF",
			"DrawLineH 30 329 69 #FFD389FF", "DrawLineV 329 40 69 #FFD389FF"};
		for (const std::string& line : bevel) {
			EXPECT_EQ(Logged(log, line), style.bevel) << std::hex << style.flags << ": " << line;
		}
		EXPECT_EQ(VerticesDrawn(), 0u) << "no bar without the highlight";
		AG_ObjectDestroy(box);
		AG_WindowDetach(win);
		Advance();
	}
}

TEST_F(zoxUIHotBoxTest, EveryHighlightedBoxMovesTheSharedPulseOnAndItWraps) {
	struct pulse_s {
		float timer;
		int highlighted;
		float after;
	};
	const pulse_s cases[] = {
		{0.0f, 1, 0.015f},
		{0.0f, 2, 0.03f}, // two boxes: twice as fast
		{0.0f, 0, 0.0f},
		{1.995f, 1, 0.01f}, // past 2 it starts again
	};
	ag_box* column = OpenWindow(0, 0, 300, 200);
	ag_box* boxes[2] = {AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, 0x12), AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, 0x12)};
	ShowWindow();
	for (const pulse_s& c : cases) {
		for (int i = 0; i < 2; ++i) {
			AG_ZoxHotBoxSetFrame(boxes[i], i < c.highlighted);
		}
		zoxUIHotBoxBar::SetTimer(c.timer);
		DrawNow();
		EXPECT_NEAR(zoxUIHotBoxBar::Timer(), c.after, 1e-5f) << c.highlighted << " from " << c.timer;
		EXPECT_EQ(VerticesDrawn(), 16u * static_cast<uint32_t>(c.highlighted));
	}
}

TEST_F(zoxUIHotBoxTest, HidingAHighlightedBoxDropsItsHighlight) {
	ag_box* box = OneBox(0x12);
	AG_ZoxHotBoxSetFrame(box, true);
	AG_WidgetHide(box);
	EXPECT_FALSE(AG_ZoxHotBoxHighlighted(box));
	AG_WidgetShow(box);
	Relayout();
	DrawNow();
	EXPECT_EQ(VerticesDrawn(), 0u) << "shown again, it draws no bar until highlighted";
}

}
