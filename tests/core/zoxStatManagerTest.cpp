/*
 * Checks the stat overlay from console command to drawn text. The stat command toggles a group,
 * DrawAllStats asks the installed painter to draw what is shown, and the recording painter keeps
 * each request in order, so tests can find texts and quads by position and colour. A timer moved
 * by hand stands in for the platform's, which makes measured times exact. Groups and rows are
 * static and keep their state between tests; SetUp hides the groups, while sample counts and row
 * heights are set by the tests that depend on them.
 */
#include "core/zoxStatManager.h"

#include "core/zoxCommand.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformTimer.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Everything the overlay asks of the renderer, in order.
class RecordingPainter final : public zoxStatPainter {
public:
	enum op_e { BEGIN, END, BIND_WHITE, QUAD, DRAW_QUADS, TEXT };
	// One request to the painter. Fields that a request has no use for stay empty or 0.
	struct op_s {
		op_e op;
		std::string text;
		float x, y, width, height;
		zoxColor colour;
	};

	void BeginStats() override { ops.push_back({BEGIN, "", 0, 0, 0, 0, {}}); }
	void EndStats() override { ops.push_back({END, "", 0, 0, 0, 0, {}}); }
	float ViewportWidth() override { return width; }
	void BindWhiteTexture() override { ops.push_back({BIND_WHITE, "", 0, 0, 0, 0, {}}); }
	void AddQuad(float x, float y, float w, float h, const zoxColor& colour) override {
		ops.push_back({QUAD, "", x, y, w, h, colour});
	}
	void DrawQuads() override { ops.push_back({DRAW_QUADS, "", 0, 0, 0, 0, {}}); }
	void DrawString(const char* text, float x, float y, const zoxColor& colour) override {
		// The width is stored so that a test can tell where a text ends: "Avg: " has 5 characters
		// and is 40 wide.
		ops.push_back({TEXT, text, x, y, CHARACTER_WIDTH * std::strlen(text), 0, colour});
	}
	// A font of fixed advance.
	float StringWidth(const char* text) override { return CHARACTER_WIDTH * std::strlen(text); }
	float FreeTop() override { return freeTop; }
	static constexpr float CHARACTER_WIDTH = 8.0f;
	// First y that the console leaves free; 0 means that it covers nothing.
	float freeTop = 0.0f;

	std::vector<op_s> Of(op_e kind) const {
		std::vector<op_s> found;
		std::copy_if(ops.begin(), ops.end(), std::back_inserter(found), [kind](const op_s& o) { return o.op == kind; });
		return found;
	}
	// Returns the first match, or null when the text was not drawn. The pointer leads into ops, so
	// it is valid only until the next request is recorded or ops is cleared.
	const op_s* TextAt(const std::string& text) const {
		for (const op_s& o : ops) {
			if (o.op == TEXT && o.text == text) {
				return &o;
			}
		}
		return nullptr;
	}

	float width = 1000.0f;
	std::vector<op_s> ops;
};

// A performance counter the test moves by hand: one tick is a microsecond.
class ManualTimer final : public zoxPlatformTimer {
public:
	uint64_t GetPerformanceCounter() override { return now; }
	uint64_t GetPerformanceFrequency() override { return 1000000; }
	// Ticks are microseconds and the result is milliseconds: 20000 ticks give 20.0.
	double MeasurePerformance(uint64_t ticks) override { return static_cast<double>(ticks) / 1000.0; }
	uint64_t now = 0;
};

// The test's own groups and rows, static like the program's.
zoxStatGroup g_testGroup("unittest", "Unit Test");
// The three rows form a chain, each naming its parent by reference, so they must be declared in
// this order.
zoxStatSimpleCounter g_parentRow("Parent", g_testGroup);
zoxStatSimpleCounter g_childRow("Child", g_parentRow);
zoxStatSimpleCounter g_grandChildRow("Grandchild", g_childRow);

// One row of each kind. Blocks is declared last and drawn last, and the test of its bar relies on
// that when it takes the last quads and counts the draws after the row's name.
zoxStatGroup g_valueGroup("unitvalues", "Unit Values");
zoxStatPerformanceTimer g_timer("Timer", g_valueGroup);
zoxStatSimpleCounter g_counter("Counter", g_valueGroup);
zoxStatSimpleFloatCounter g_floatCounter("Float", g_valueGroup);
zoxStatSimpleVector g_vector("Vector", g_valueGroup);
zoxStatMemoryCounter g_memory("Memory", g_valueGroup);
zoxStatBitstreamCounter g_bits("Bits", g_valueGroup);
zoxStatMemoryBlock g_blocks("Blocks", g_valueGroup);

// Rows declared below the overlay, adopted by it.
zoxStatCounterHook g_sentHook("network", "Unit Sent", zoxStatHook::KIND_BITSTREAM_COUNTER);
// No group called unithooks is declared above, yet the stat command must list it and this hook
// must get a timer.
zoxStatTimerHook g_timerHook("unithooks", "Unit Hook Time");

class StatManagerTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousTimer = zoxPlatform::cTimer;
		zoxPlatform::cTimer = &timer;
		zoxStatManager::SetPainter(&painter);
		// A test may end with its group still shown. Since the command toggles, each test needs a
		// hidden start for its first "stat" to show the group.
		for (auto& node : zoxStatManager::GetStatGroups()) {
			node.m_value->Toggle(false);
		}
	}
	void TearDown() override {
		// The painter is a member of this fixture, so the manager must let go of it before it is
		// destroyed.
		zoxStatManager::SetPainter(nullptr);
		zoxPlatform::cTimer = m_previousTimer;
	}

	// Shows only the value group and draws one frame, returning its texts.
	void DrawValues() {
		// Emptied first, so that ops holds the requests of this one frame.
		painter.ops.clear();
		zoxStatManager::DrawAllStats();
	}
	// Joins the yellow texts to the right of the label at the same height, in drawing order and
	// without separators. Green labels within the row are passed over by their colour. A missing
	// row gives a marker text, so the comparison fails with a readable message instead of
	// following a null pointer.
	std::string ValueAfter(const char* label) {
		const RecordingPainter::op_s* name = painter.TextAt(label);
		if (!name) {
			return "<no row " + std::string(label) + ">";
		}
		std::string found;
		for (const auto& o : painter.Of(RecordingPainter::TEXT)) {
			if (o.y == name->y && o.x > name->x && o.colour == zoxColor::yellow) {
				found += o.text;
			}
		}
		return found;
	}

	ScopedFakePlatformApp fakeApp;
	ConsolePrintRecorder console;
	RecordingPainter painter;
	ManualTimer timer;

private:
	zoxPlatformTimer* m_previousTimer = nullptr;
};

TEST_F(StatManagerTest, StatCommandTogglesAGroupWithAllItsDescendants) {
	struct step_s {
		const char* command;
		bool groupShown;
	};
	// The state carries over from step to step. "Unittest" matches nothing and leaves the group
	// hidden as step two did; "nosuchgroup" leaves it shown as step four did.
	const step_s steps[] = {
		{"stat unittest", true},
		{"stat unittest", false},
		{"stat Unittest", false},   // names are matched with regard to case
		{"stat unittest", true},
		{"stat nosuchgroup", true},
	};
	for (const step_s& step : steps) {
		zox::cCommands->Execute(step.command);
		EXPECT_EQ(g_testGroup.m_bEnabled, step.groupShown) << step.command;
		// The rows are converted to their common base because a braced list in a range loop needs
		// a single type.
		for (zoxStatBase* row : {static_cast<zoxStatBase*>(&g_parentRow), static_cast<zoxStatBase*>(&g_childRow),
			     static_cast<zoxStatBase*>(&g_grandChildRow)}) {
			EXPECT_EQ(row->IsEnabled(), step.groupShown) << step.command << ": row " << row->m_name.c_str();
		}
	}
}

TEST_F(StatManagerTest, StatCommandShowsTheEngineGroupWithTheRowsOfItsHooks) {
	zoxStatGroup* engine = zoxStatManager::FindStatGroup("engine");
	ASSERT_NE(engine, nullptr);
	EXPECT_STREQ(engine->m_title.c_str(), "Engine");
	std::vector<std::string> rows;
	for (uint32_t i = 0; i < engine->m_items.Length(); ++i) {
		rows.push_back(engine->m_items[i]->m_name.c_str());
	}
	// Looks for two known rows instead of comparing the whole list, so further hooks in the group
	// do not break the test.
	EXPECT_NE(std::find(rows.begin(), rows.end(), "Interpolate Time"), rows.end());
	EXPECT_NE(std::find(rows.begin(), rows.end(), "Total Interpolants"), rows.end());

	zox::cCommands->Execute("stat engine");
	DrawValues();
	ASSERT_NE(painter.TextAt("Engine"), nullptr) << "the title is drawn";
	EXPECT_EQ(painter.TextAt("Engine")->colour, zoxColor(255, 128, 0, 255));
	EXPECT_NE(painter.TextAt("Total Interpolants"), nullptr);

	zox::cCommands->Execute("stat engine");
	DrawValues();
	EXPECT_TRUE(painter.Of(RecordingPainter::TEXT).empty()) << "nothing is drawn once hidden again";
}

TEST_F(StatManagerTest, UnregisteredNameWarnsAndChangesNothing) {
	// "Engine" is the group's title, while its name is "engine"; the command goes by the name.
	zox::cCommands->Execute("stat Engine");
	ASSERT_FALSE(console.lines().empty());
	EXPECT_EQ(console.lines().back().text, "Engine is not a registered stat group\n");
	EXPECT_EQ(console.lines().back().colour, zoxColor::yellow);
	EXPECT_FALSE(zoxStatManager::FindStatGroup("engine")->m_bEnabled);
}

TEST_F(StatManagerTest, StatWithoutArgumentListsEveryGroup) {
	zox::cCommands->Execute("stat");
	const auto& lines = console.lines();
	ASSERT_GE(lines.size(), 3u);
	EXPECT_EQ(lines.front().text, "List of stats:\n");
	EXPECT_EQ(lines.front().colour, zoxColor::green);
	EXPECT_EQ(lines.back().text, "\n");
	std::vector<std::string> names;
	// Leaves out the heading and the closing blank line. Writing i + 1 < size avoids the
	// wrap-around that size - 1 would have on an empty list.
	for (size_t i = 1; i + 1 < lines.size(); ++i) {
		EXPECT_EQ(lines[i].colour, zoxColor::cyan) << lines[i].text;
		names.push_back(lines[i].text);
	}
	// Other groups may be listed as well; these must be there exactly once, so a group shared by
	// several hooks may not be repeated.
	for (const char* expected : {"engine\n", "morvane\n", "puppet\n", "gamecore\n", "network\n", "resolutionscale\n",
		     "subview\n", "taggedmem\n", "unittest\n", "unithooks\n"}) {
		EXPECT_EQ(std::count(names.begin(), names.end(), expected), 1) << "listed once: " << expected;
	}
}

TEST_F(StatManagerTest, AdoptedHooksBecomeRowsOfTheirGroups) {
	zoxStatManager::GetStatGroups();
	EXPECT_NE(g_timerHook.GetTimer(), nullptr) << "the timer hook measures through its row";
	zoxStatGroup* network = zoxStatManager::FindStatGroup("network");
	ASSERT_NE(network, nullptr);
	// The hook counts bytes and the row shows bits: 127000 * 8 = 1016000, which is 1016.00kb.
	g_sentHook.Set(127000);
	zox::cCommands->Execute("stat network");
	DrawValues();
	EXPECT_EQ(ValueAfter("Unit Sent"), "1016.00kb") << "drawn as a bit-stream counter from the hook's value";

	zoxStatGroup* heaps = zoxStatManager::FindStatGroup("taggedmem");
	ASSERT_NE(heaps, nullptr);
	// One row for each heap, with the first heap in the first row.
	EXPECT_EQ(static_cast<int32_t>(heaps->m_items.Length()), zoxTaggedMemory::HeapCount());
	EXPECT_STREQ(heaps->m_items[0]->m_name.c_str(), zoxTaggedMemory::FirstHeap()->Name());
}

TEST_F(StatManagerTest, CountersShowTheirValueInTheirKindsForm) {
	struct case_s {
		const char* row;
		int32_t bytes;      // memory and bit-stream counters
		const char* shown;
	};
	// Memory divides by 1024 and changes unit at 1048576 bytes; one byte less is 1023.999 KB,
	// rounded to 1024.00KB. Bits divides by 1000 but changes unit later: 1016000 bits still show
	// as kb, while 128000 * 8 = 1024000 show as 1.02Mb. 2000000000 * 8 is 16000000000, hence
	// 16000.00Mb.
	const case_s cases[] = {
		{"Memory", 1048576, "1.00MB"},
		{"Memory", 1048575, "1024.00KB"},
		{"Memory", 0, "0.00KB"},
		{"Bits", 128000, "1.02Mb"},
		{"Bits", 127000, "1016.00kb"},
		// Eight times this does not fit 32 bits.
		{"Bits", 2000000000, "16000.00Mb"},
		{"Counter", -42, "-42"},
	};
	zox::cCommands->Execute("stat unitvalues");
	for (const case_s& c : cases) {
		// The three counters get the same number, and the case then reads just the row it names.
		g_memory.Set(c.bytes);
		g_bits.Set(c.bytes);
		g_counter.Set(c.bytes);
		DrawValues();
		EXPECT_EQ(ValueAfter(c.row), c.shown) << c.row << " of " << c.bytes;
	}
	g_floatCounter.m_fValue = 0.5f;
	g_vector.m_fX = 1.0f;
	g_vector.m_fY = -2.5f;
	g_vector.m_fZ = 0.125f;
	DrawValues();
	EXPECT_EQ(ValueAfter("Float"), "0.500000");
	// Three values of five decimals each, joined without a gap: 1.00000, -2.50000 and 0.12500.
	EXPECT_EQ(ValueAfter("Vector"), "1.00000-2.500000.12500");
	// The value column starts at 0.35 * 1000 = 350, which puts the three labels at 350, 478 and
	// 606.
	const float x0 = 0.35f * painter.width;
	const float y = painter.TextAt("Vector")->y;
	for (const auto& [label, x] : {std::pair<const char*, float>{"X: ", x0}, {"Y: ", x0 + 128}, {"Z: ", x0 + 256}}) {
		bool found = false;
		for (const auto& o : painter.Of(RecordingPainter::TEXT)) {
			found = found || (o.text == label && o.x == x && o.y == y && o.colour == zoxColor::green);
		}
		EXPECT_TRUE(found) << "vector label " << label << " at x " << x;
	}
}

TEST_F(StatManagerTest, TimerColoursEachTimeBySixteenMilliseconds) {
	struct case_s {
		uint64_t microseconds;
		const char* shown;
		zoxColor colour;
	};
	// 16 ms itself is already red; 15.999 ms is the highest time here that stays yellow.
	const case_s cases[] = {
		{20000, "20.000000ms", zoxColor::red},
		{10000, "10.000000ms", zoxColor::yellow},
		{16000, "16.000000ms", zoxColor::red},
		{15999, "15.999000ms", zoxColor::yellow},
	};
	zox::cCommands->Execute("stat unitvalues");
	for (const case_s& c : cases) {
		// With a fresh average the frame time and the average are equal, so one expected text and
		// colour serve both.
		g_timer.m_fSampleCount = 100.0f;   // the next frame starts a fresh average
		g_timer.StartTimer();
		timer.now += c.microseconds;
		g_timer.EndTimer();
		DrawValues();
		const float x0 = 0.35f * painter.width;
		const float y = painter.TextAt("Timer")->y;
		int found = 0;
		for (const auto& o : painter.Of(RecordingPainter::TEXT)) {
			// The frame time stands at 350 + 64 = 414 and the average at 350 + 240 = 590.
			if (o.y == y && (o.x == x0 + 64 || o.x == x0 + 240)) {
				EXPECT_EQ(o.text, c.shown) << c.microseconds << " us at x " << o.x;
				EXPECT_EQ(o.colour, c.colour) << c.microseconds << " us at x " << o.x;
				++found;
			}
		}
		EXPECT_EQ(found, 2) << "frame and average of " << c.microseconds << " us";
	}
}

TEST_F(StatManagerTest, ATimersTextsKeepAGapHoweverLongTheFrameTime) {
	// The last value is shown as "98765432.109000ms", 17 characters or 136 pixels, so from x 414
	// it ends at 550. Adding "Avg: " with a gap of 8 on both sides takes 56 more, up to 606, so
	// the average cannot stay at its usual 590. The value before it has 15 characters and ends at
	// 534, which just fits: 534 + 56 = 590.
	const uint64_t cases[] = {1000, 15999, 123456789, 98765432109ull};
	zox::cCommands->Execute("stat unitvalues");
	for (const uint64_t microseconds : cases) {
		g_timer.m_fSampleCount = 100.0f;
		g_timer.StartTimer();
		timer.now += microseconds;
		g_timer.EndTimer();
		DrawValues();
		const float y = painter.TextAt("Timer")->y;
		std::vector<RecordingPainter::op_s> row;
		for (const auto& o : painter.Of(RecordingPainter::TEXT)) {
			if (o.y == y && o.text != "Timer") {
				row.push_back(o);
			}
		}
		ASSERT_EQ(row.size(), 4u) << "Frame:, its time, Avg:, the average";
		EXPECT_EQ(row[2].text, "Avg: ");
		// Starts at 1 because each text is compared with the end of the one on its left.
		for (size_t i = 1; i < row.size(); ++i) {
			EXPECT_GE(row[i].x - (row[i - 1].x + row[i - 1].width), 8.0f)
				<< microseconds << " us: \"" << row[i - 1].text << "\" runs into \"" << row[i].text << "\"";
		}
	}
	zox::cCommands->Execute("stat unitvalues");
}

TEST_F(StatManagerTest, WithTheConsoleDownTheOverlayStartsBelowItsPanel) {
	zox::cCommands->Execute("stat unittest");
	const float tops[] = {0.0f, 300.0f};
	for (const float top : tops) {
		painter.freeTop = top;
		DrawValues();
		const auto* title = painter.TextAt("Unit Test");
		ASSERT_NE(title, nullptr);
		EXPECT_GE(title->y, top + 16.0f) << "below " << top;
		for (const auto& quad : painter.Of(RecordingPainter::QUAD)) {
			EXPECT_GE(quad.y, top) << "a row's background covers the console's text";
		}
	}
	painter.freeTop = 0.0f;
	zox::cCommands->Execute("stat unittest");
}

TEST_F(StatManagerTest, TimerAverageRestartsAfterNinetyNineSamples) {
	// A frame measured while the group is hidden starts the average afresh.
	g_timer.m_fSampleCount = 42.0f;
	g_timer.StartTimer();
	g_timer.EndTimer();
	zox::cCommands->Execute("stat unitvalues");
	// The count is the number of the next sample, so 1 means that none has been taken. The 42 set
	// above must not survive the hidden section.
	ASSERT_EQ(g_timer.m_fSampleCount, 1.0f) << "hidden frames reset the average";
	const float x0 = 0.35f * painter.width;
	// Measures one section, draws one frame and returns the text in the average's column at x 590.
	auto frame = [&](uint64_t microseconds) {
		g_timer.StartTimer();
		timer.now += microseconds;
		g_timer.EndTimer();
		DrawValues();
		for (const auto& o : painter.Of(RecordingPainter::TEXT)) {
			if (o.x == x0 + 240) {
				return o.text;
			}
		}
		return std::string("<no average>");
	};
	EXPECT_EQ(frame(30000), "30.000000ms");
	// (30 + 10) / 2 = 20. The 20 ms frames that follow keep the average there, so the sum can grow
	// without changing the text.
	EXPECT_EQ(frame(10000), "20.000000ms");
	// Runs samples 3 to 98, so the next call is the 99th.
	for (int i = 3; i < 99; ++i) {
		frame(20000);
	}
	EXPECT_EQ(frame(20000), "20.000000ms") << "the 99th sample still averages";
	// Had the old sum been kept, this would read (1980 + 40) / 100 = 20.2. The sum is dropped, and
	// the next frame gives (40 + 20) / 2 = 30.
	EXPECT_EQ(frame(40000), "40.000000ms") << "the 100th frame starts over";
	EXPECT_EQ(frame(20000), "30.000000ms");

	zox::cCommands->Execute("stat unitvalues");
	g_timer.StartTimer();
	timer.now += 5000;
	g_timer.EndTimer();
	EXPECT_EQ(g_timer.GetMeasuredTime(), 0.0) << "a hidden timer measures nothing";
	EXPECT_EQ(g_timer.m_fSampleCount, 1.0f);
	EXPECT_EQ(g_timer.m_dSumOfTimes, 0.0);
}

TEST_F(StatManagerTest, TheAverageStartsWithTheFirstSectionMeasuredWhileShown) {
	// The counter has run for hours; the row is shown in the middle of a section.
	timer.now = 7200000000ull;
	g_timer.StartTimer();
	timer.now += 4000;
	// Shown between start and end, so no start was taken for this section. Measuring from 0
	// instead would give 7200004000 ticks, or 7200004 ms, and spoil the average for many frames.
	zox::cCommands->Execute("stat unitvalues");
	g_timer.EndTimer();
	const float x0 = 0.35f * painter.width;
	// Draws one frame and joins its frame time and average into one text, so that a single
	// comparison covers both.
	auto drawn = [&] {
		DrawValues();
		std::string frame = "<no frame>";
		std::string average = "<no average>";
		const float y = painter.TextAt("Timer")->y;
		for (const auto& o : painter.Of(RecordingPainter::TEXT)) {
			if (o.y != y) {
				continue;
			}
			if (o.x == x0 + 64) {
				frame = o.text;
			} else if (o.x == x0 + 240) {
				average = o.text;
			}
		}
		return frame + " avg " + average;
	};
	auto section = [&](uint64_t microseconds) {
		g_timer.StartTimer();
		timer.now += microseconds;
		g_timer.EndTimer();
	};
	EXPECT_EQ(drawn(), "0.000000ms avg 0.000000ms") << "a section begun while hidden is not measured";
	EXPECT_EQ(drawn(), "0.000000ms avg 0.000000ms") << "frames without a section do not start the average";
	section(12000);
	EXPECT_EQ(drawn(), "12.000000ms avg 12.000000ms") << "the first real sample is the whole average";
	section(6000);
	// (12 + 6) / 2 = 9. Had the two frames without a section counted as samples of 0, the average
	// would be 18 / 4 = 4.5.
	EXPECT_EQ(drawn(), "6.000000ms avg 9.000000ms");
	zox::cCommands->Execute("stat unitvalues");
}

TEST_F(StatManagerTest, RowsAreLaidOutUnderTheTitleWithAlternatingBackgrounds) {
	struct case_s {
		float rowHeight;
		std::vector<zoxColor> backgrounds;   // of Parent, Child, Grandchild
	};
	// A row is grey when its y divided by the row height is even, and black when it is odd. Rows
	// of 30 give 60 / 30 = 2, then 3, then 4: grey, black, grey.
	const zoxColor grey(16, 16, 16, 192);
	const zoxColor black(0, 0, 0, 192);
	const case_s cases[] = {
		// Rows at y 60, 80, 100: 60 / 20 = 3 is odd.
		{20.0f, {black, grey, black}},
		// Rows at y 60, 90, 120.
		{30.0f, {grey, black, grey}},
		// Thinner than a pixel: no division by zero, every row even.
		{0.5f, {grey, grey, grey}},
	};
	zox::cCommands->Execute("stat unittest");
	for (const case_s& c : cases) {
		g_parentRow.m_fRowHeight = g_childRow.m_fRowHeight = g_grandChildRow.m_fRowHeight = c.rowHeight;
		DrawValues();
		ASSERT_EQ(painter.ops.front().op, RecordingPainter::BEGIN);
		ASSERT_EQ(painter.ops.back().op, RecordingPainter::END);
		const auto* title = painter.TextAt("Unit Test");
		ASSERT_NE(title, nullptr);
		EXPECT_EQ(title->x, 32.0f);
		EXPECT_EQ(title->y, 40.0f);
		const auto quads = painter.Of(RecordingPainter::QUAD);
		ASSERT_EQ(quads.size(), 3u);
		const char* names[3] = {"Parent", "Child", "Grandchild"};
		for (int i = 0; i < 3; ++i) {
			// The first row starts 20 below the title's y of 40, and each further row one row
			// height lower.
			const float y = 60.0f + c.rowHeight * static_cast<float>(i);
			EXPECT_EQ(quads[i].x, 32.0f);
			EXPECT_EQ(quads[i].y, y) << names[i];
			// Three quarters of the viewport's 1000.
			EXPECT_EQ(quads[i].width, 750.0f);
			EXPECT_EQ(quads[i].height, c.rowHeight);
			EXPECT_EQ(quads[i].colour, c.backgrounds[i]) << names[i] << " at row height " << c.rowHeight;
			const auto* name = painter.TextAt(names[i]);
			ASSERT_NE(name, nullptr);
			// Each level of nesting moves the name 16 to the right: 48, 64, 80.
			EXPECT_EQ(name->x, 48.0f + 16.0f * static_cast<float>(i)) << names[i] << " is indented under its parent";
			EXPECT_EQ(name->y, y);
			EXPECT_EQ(name->colour, zoxColor::green);
		}
		EXPECT_EQ(painter.Of(RecordingPainter::DRAW_QUADS).size(), 3u) << "each background is drawn at once";
	}
	// The rows are static, so their height is put back for the tests that follow.
	g_parentRow.m_fRowHeight = g_childRow.m_fRowHeight = g_grandChildRow.m_fRowHeight = 20.0f;

	g_childRow.Toggle(false);
	DrawValues();
	EXPECT_EQ(painter.TextAt("Child"), nullptr);
	EXPECT_EQ(painter.TextAt("Grandchild"), nullptr) << "a hidden row hides its children";
}

TEST_F(StatManagerTest, UnRegisterAndChangeParentMoveARow) {
	// Static like the rows at the top, so they stay valid after this test: SetUp goes through the
	// manager's groups before each later one.
	static zoxStatGroup group("unitmoves", "Unit Moves");
	static zoxStatSimpleCounter first("First", group);
	static zoxStatSimpleCounter second("Second", group);
	static zoxStatSimpleCounter moving("Moving", group);

	moving.ChangeParent(nullptr);
	EXPECT_EQ(moving.m_pGroup, &group) << "null changes nothing";
	moving.ChangeParent(&first);
	// Taking a parent removes the row from the group's own list. A moved row has either a group or
	// a parent, which is why m_pGroup is null next.
	EXPECT_EQ(group.m_items.Length(), 2u);
	EXPECT_EQ(moving.m_pGroup, nullptr);
	EXPECT_EQ(moving.m_pParent, &first);
	ASSERT_EQ(first.m_children.Length(), 1u);
	EXPECT_EQ(first.m_children[0], &moving);
	moving.ChangeParent(&second);
	EXPECT_TRUE(first.m_children.IsEmpty());
	EXPECT_EQ(second.m_children[0], &moving);
	// Leaves the row without parent or group, and the parent's list without the row.
	moving.UnRegister();
	EXPECT_TRUE(second.m_children.IsEmpty());
	EXPECT_EQ(moving.m_pParent, nullptr);
}

TEST_F(StatManagerTest, MemoryBlockBarDrawsOnlyBlocksWiderThanItsThreshold) {
	struct case_s {
		const char* what;
		uint64_t total;
		std::vector<zoxStatMemoryBlock::memoryBlock_s> blocks;
		size_t blockQuads;   // block and edge quads after the background
	};
	const zoxColor blue(0, 0, 255, 255);
	// The usable width is 0.75 * 1000 - 36 = 714 pixels.
	const case_s cases[] = {
		{"narrow blocks", 714000000, {{1, 0, blue}, {8, 100, blue}}, 0},
		{"two blocks", 714, {{357, 0, blue}, {100, 500, blue}}, 4},
		{"no total", 0, {{357, 0, blue}}, 0},
		{"no blocks", 714, {}, 0},
	};
	g_blocks.m_fRowHeight = 40.0f;
	zox::cCommands->Execute("stat unitvalues");
	for (const case_s& c : cases) {
		g_blocks.m_qwTotalSize = c.total;
		g_blocks.m_blocks.Empty();
		for (const auto& block : c.blocks) {
			g_blocks.m_blocks.Add(block);
		}
		DrawValues();
		const float y = painter.TextAt("Blocks")->y;
		std::vector<RecordingPainter::op_s> quads;
		for (const auto& q : painter.Of(RecordingPainter::QUAD)) {
			// The row's own background lies at y itself, and the bar starts 20 lower; the
			// comparison leaves just the bar's quads.
			if (q.y > y) {
				quads.push_back(q);
			}
		}
		ASSERT_EQ(quads.size(), 1 + c.blockQuads) << c.what;
		EXPECT_EQ(quads[0].colour, zoxColor(128, 128, 128, 192)) << c.what;
		EXPECT_EQ(quads[0].y, y + 20.0f);
		EXPECT_EQ(quads[0].height, 20.0f);
	}
	// The "two blocks" layout: offset 0 of width 357, offset 500 of width 100.
	g_blocks.m_qwTotalSize = 714;
	g_blocks.m_blocks.Empty();
	g_blocks.m_blocks.Add({357, 0, blue});
	DrawValues();
	const auto quads = painter.Of(RecordingPainter::QUAD);
	// A block's quad comes right before its edge, and this row is the last one drawn, so the final
	// two quads belong to the block.
	const auto& block = quads[quads.size() - 2];
	const auto& edge = quads.back();
	EXPECT_EQ(block.x, 34.0f);
	// The block's 357 pixels are split into 356 of its colour and a white edge of 1 at x 390.
	EXPECT_EQ(block.width, 356.0f);
	EXPECT_EQ(block.height, 16.0f);
	EXPECT_EQ(block.colour, blue);
	EXPECT_EQ(edge.x, 34.0f + 356.0f);
	EXPECT_EQ(edge.width, 1.0f);
	EXPECT_EQ(edge.colour, zoxColor::white);

	// Many blocks flush the batch every thousand.
	g_blocks.m_blocks.Empty();
	for (int i = 0; i < 2500; ++i) {
		// The remainder keeps offsets at 699 or less, within the total of 714, however many blocks
		// are added.
		g_blocks.m_blocks.Add({1, static_cast<uint64_t>(i % 700), blue});
	}
	DrawValues();
	size_t drawsAfterRow = 0;
	bool inRow = false;
	for (const auto& o : painter.ops) {
		// Set from the row's name onward, so the draw calls of earlier rows are not counted. 2500
		// blocks make batches of 1000, 1000 and 500, hence three draws.
		inRow = inRow || (o.op == RecordingPainter::TEXT && o.text == "Blocks");
		drawsAfterRow += inRow && o.op == RecordingPainter::DRAW_QUADS;   // the last row of its group
	}
	EXPECT_EQ(drawsAfterRow, 3u) << "two flushes of 1000 blocks and the last one";
	g_blocks.m_blocks.Empty();
	g_blocks.m_qwTotalSize = 0;
	g_blocks.m_fRowHeight = 20.0f;
}

TEST_F(StatManagerTest, NothingIsDrawnWithoutAPainter) {
	// The group is shown first, so the missing painter is what keeps the frame empty.
	zox::cCommands->Execute("stat unitvalues");
	zoxStatManager::SetPainter(nullptr);
	painter.ops.clear();
	zoxStatManager::DrawAllStats();
	EXPECT_TRUE(painter.ops.empty());
}

}
