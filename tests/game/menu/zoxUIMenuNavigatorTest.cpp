// The menus' grid navigator over hot boxes in a toolkit window (recording
// driver, no device): moves over grids with holes and uneven columns, edges
// that stop the cursor, the cursor put on an empty cell, the selection
// sound once per engine tick, removed boxes, the maxima, editing mode, the
// scroll boxes told to follow, the owner told of every focus change, and
// the mouse highlighting without moving the cursor.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxCvar.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/zoxUIMenuNavigator.h"
#include "audio/zoxAudio.h"
#include "support/NullEngine.h"
#include "support/RecordingAudioDevice.h"
#include "ui/toolkit/variable.h"
#include "ui/zoxUIScrollBox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cell_t = std::pair<int, int>;
const cell_t kNone = {-1, -1};

// The fixture puts one of these in zox::cEngine, so a test sets m_iGameTick by hand and decides
// which moves share a tick.
class TickEngine : public NullEngine {};

class RecordingOwner : public zoxUIMenuNavigatorOwner {
public:
	// Appends every report in order. The tests note the size before a move and compare it
	// afterwards, so reports from their own setup do not count.
	void FocusChanged(ag_box* box, uiMenuControl_t* control) override { focus.push_back({box, control}); }
	struct focus_s {
		// A bare address: the tests compare it with a box's address and do not read through it.
		void* box;
		uiMenuControl_t* control;
	};
	std::vector<focus_s> focus;
};

std::string CellText(cell_t c) {
	return "(" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
}

// Rows count from 0, so Column(1, 5) ends at (1, 4).
std::vector<cell_t> Column(int col, int rows) {
	std::vector<cell_t> cells;
	for (int row = 0; row < rows; ++row) {
		cells.push_back({col, row});
	}
	return cells;
}

std::vector<cell_t> Join(std::vector<cell_t> a, const std::vector<cell_t>& b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

class zoxUIMenuNavigatorTest : public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxScrollBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		previousEngine = zox::cEngine;
		zox::cEngine = &engine;
		// A known volume for the sound test, which expects half of it: 0.8 * 0.5 = 0.4.
		snd_volume.Set(0.8f);
	}
	void TearDown() override {
		// The navigator lets go of its boxes while they still exist, as a
		// screen drops its navigator before its window.
		navigator->Reset();
		zox::cEngine = previousEngine;
		snd_volume.Set(snd_volume.GetDefault());
		WidgetClassesTest::TearDown();
	}

	// One hot box per cell, in a shown window; `parent` defaults to its column.
	void Boxes(const std::vector<cell_t>& cells, void* parent = nullptr) {
		if (parent == nullptr) {
			parent = OpenWindow(0, 0, 320, 400);
		}
		for (const cell_t& c : cells) {
			ag_box* box = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, 0x12);
			// The fixture keeps its own map beside the navigator's cells, so what is lit can be
			// read from the widgets without asking the navigator.
			boxes[c] = box;
			navigator->AddHotBox(box, c.first, c.second, nullptr);
		}
		ShowWindow();
	}
	// The cells whose box is highlighted.
	std::vector<cell_t> Highlighted() const {
		std::vector<cell_t> lit;
		// The map is ordered by column, then row, so the result has a fixed order and can be
		// compared with a literal list.
		for (const auto& [cell, box] : boxes) {
			// Reading boxes[cell] for a cell without a box inserts a null entry, so a test's own
			// lookups can leave nulls here.
			if (box != nullptr && AG_ZoxHotBoxHighlighted(box)) {
				lit.push_back(cell);
			}
		}
		return lit;
	}
	cell_t Cursor() {
		cell_t c;
		navigator->GetPos(c.first, c.second);
		return c;
	}

	TickEngine engine;
	zoxEngine* previousEngine = nullptr;
	RecordingAudioDevice audio;
	RecordingOwner owner;
	// Declared after the owner it points to, so it is built after it and destroyed before it.
	std::unique_ptr<zoxUIMenuNavigatorPimpl> navigator = std::make_unique<zoxUIMenuNavigatorPimpl>(&owner);
	std::map<cell_t, ag_box*> boxes;
};

TEST_F(zoxUIMenuNavigatorTest, MovesSkipEmptyCellsStopAtEdgesAndLandOnTheNextBox) {
	// The step is an offset handed to IncPos, while start and landed are cells. The sound flag
	// tells a real move from one stopped at an edge.
	struct move_s {
		const char* name;
		std::vector<cell_t> cells;
		cell_t start;
		cell_t step;
		cell_t landed;
		bool sound;
	};
	const std::vector<cell_t> holes = {{0, 0}, {0, 1}, {0, 3}};
	// Column 0 has rows 0 to 7 and column 1 rows 0 to 4.
	const std::vector<cell_t> uneven = Join(Column(0, 8), Column(1, 5));
	// Down from (0, 1) finds no row 2 and lands on (0, 3). Right from (0, 6) finds no row 6 in
	// column 1 and falls back to that column's top, (1, 0). Where the top cell is empty as well,
	// the cursor stays: column 1 holding only (1, 3) cannot be reached from (0, 1).
	const move_s moves[] = {
		{"down over a hole", holes, {0, 1}, {0, 1}, {0, 3}, true},
		{"down at the bottom edge", holes, {0, 3}, {0, 1}, {0, 3}, false},
		{"up at the top edge", holes, {0, 0}, {0, -1}, {0, 0}, false},
		{"up over a hole", holes, {0, 3}, {0, -1}, {0, 1}, true},
		{"right past a short column", uneven, {0, 6}, {1, 0}, {1, 0}, true},
		{"left into a long column", uneven, {1, 3}, {-1, 0}, {0, 3}, true},
		{"right at the right edge", uneven, {1, 4}, {1, 0}, {1, 4}, false},
		{"right with nothing in the row nor at the top", {{0, 0}, {0, 1}, {1, 3}}, {0, 1}, {1, 0}, {0, 1}, false},
		{"diagonal", {{0, 0}, {2, 2}}, {0, 0}, {1, 1}, {2, 2}, true},
	};
	for (const move_s& m : moves) {
		SCOPED_TRACE(m.name);
		// The last case's boxes went with its window. Left in the map, their pointers would be
		// read by Highlighted.
		boxes.clear();
		Boxes(m.cells);
		navigator->SetPos(m.start.first, m.start.second);
		ASSERT_EQ(Highlighted(), std::vector<cell_t>{m.start});
		// Counted after SetPos, which reports a focus change of its own, so the differences below
		// belong to IncPos alone.
		const size_t plays = audio.plays.size();
		const size_t focus = owner.focus.size();
		// The sound plays once per tick, so a case sharing its tick with the one before would be
		// silent whatever the move did.
		++engine.m_iGameTick;
		navigator->IncPos(m.step.first, m.step.second);
		EXPECT_EQ(Cursor(), m.landed) << CellText(Cursor());
		EXPECT_EQ(Highlighted(), std::vector<cell_t>{m.landed}) << "one box highlighted, the one landed on";
		EXPECT_EQ(audio.plays.size() - plays, m.sound ? 1u : 0u);
		if (m.landed != m.start || m.sound) {
			ASSERT_EQ(owner.focus.size(), focus + 1) << "the owner hears of the landing";
			EXPECT_EQ(owner.focus.back().box, boxes[m.landed]);
		}
		// A screen's navigator goes with its window.
		navigator = std::make_unique<zoxUIMenuNavigatorPimpl>(&owner);
		// Detached only after the navigator was replaced, so no navigator is left holding boxes of
		// a window that has gone.
		AG_WindowDetach(win);
		Advance();
	}
}

TEST_F(zoxUIMenuNavigatorTest, ACursorOnAnEmptyCellHighlightsNothingAndMovesOnFromThere) {
	Boxes({{0, 0}, {0, 1}, {0, 3}});
	navigator->SetPos(0, 0);
	const size_t focus = owner.focus.size();
	// The cursor and the highlight are separate state: the cursor goes to the hole at (0, 2) while
	// the light stays on (0, 0).
	navigator->SetPos(0, 2);
	EXPECT_EQ(Cursor(), (cell_t{0, 2}));
	EXPECT_EQ(Highlighted(), (std::vector<cell_t>{{0, 0}})) << "an empty cell changes no highlight";
	EXPECT_EQ(owner.focus.size(), focus) << "nor the focus";
	navigator->IncPos(0, 1);
	EXPECT_EQ(Cursor(), (cell_t{0, 3})) << "the move starts from the empty cell";
	// Back into the hole, to check that leaving it upwards finds row 1 just as leaving it
	// downwards found row 3.
	navigator->SetPos(0, 2);
	navigator->IncPos(0, -1);
	EXPECT_EQ(Cursor(), (cell_t{0, 1}));
}

TEST_F(zoxUIMenuNavigatorTest, TheSelectionSoundPlaysOncePerEngineTickAtHalfTheVolume) {
	Boxes(Column(0, 4));
	navigator->SetPos(0, 0);
	engine.m_iGameTick = 10;
	navigator->IncPos(0, 1);
	navigator->IncPos(0, 1);
	EXPECT_EQ(Cursor(), (cell_t{0, 2})) << "both keys move the cursor";
	ASSERT_EQ(audio.plays.size(), 1u) << "two keys in one tick: one sound";
	EXPECT_EQ(audio.plays[0].path, "sounds/generic/select.wav");
	EXPECT_FLOAT_EQ(audio.plays[0].volume, 0.4f);
	EXPECT_EQ(audio.plays[0].flags, zoxAudio::SND_FLAG_RELATIVE) << "unpositioned";
	engine.m_iGameTick = 11;
	navigator->IncPos(0, 1);
	EXPECT_EQ(audio.plays.size(), 2u) << "the next tick plays again";
}

TEST_F(zoxUIMenuNavigatorTest, ARemovedBoxLeavesItsCellEmptyAndIsSkipped) {
	Boxes({{0, 0}, {0, 1}, {0, 2}});
	navigator->RemoveHotBox(0, 1);
	// Taken out of the fixture's map too, so Highlighted looks only at boxes the navigator still
	// knows.
	boxes.erase({0, 1});
	EXPECT_EQ(navigator->BoxAt(0, 1), nullptr);
	navigator->SetPos(0, 0);
	navigator->IncPos(0, 1);
	EXPECT_EQ(Cursor(), (cell_t{0, 2}));
	navigator->RemoveHotBox(0, 1); // nothing left there
	navigator->ClearHighlights();  // the removed box is not touched
	EXPECT_TRUE(Highlighted().empty());
	EXPECT_EQ(navigator->MaxRow(), 2) << "the maxima do not shrink";
}

TEST_F(zoxUIMenuNavigatorTest, RegisteringRaisesTheMaximaAndMarksTheBox) {
	ag_box* column = OpenWindow();
	ag_box* box = AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, 0x12);
	uiMenuControl_t* control = reinterpret_cast<uiMenuControl_t*>(&owner); // any address: only carried
	navigator->AddHotBox(box, 2, 5, control);
	EXPECT_EQ(navigator->MaxCol(), 2);
	EXPECT_EQ(navigator->MaxRow(), 5);
	// The box carries its cell one higher than it was registered, (2, 5) as 3 and 6, so whoever
	// reads these variables must take one off.
	EXPECT_EQ(AG_GetInt(box, "zoxUIMenuColAt"), 3);
	EXPECT_EQ(AG_GetInt(box, "zoxUIMenuRowAt"), 6);
	EXPECT_EQ(AG_GetPointer(box, "zoxUIMenuControl"), control);
	// Agar otherwise sends motion to a widget only while it has the focus, and the pointer has to
	// light boxes that do not.
	EXPECT_TRUE(box->wid.flags & AG_WIDGET_UNFOCUSED_MOTION);
	navigator->SetPos(2, 5);
	ASSERT_FALSE(owner.focus.empty());
	EXPECT_EQ(owner.focus.back().control, control) << "the owner hears the box's settings row";
	// A second box in the same cell is the one found from then on.
	ag_box* newer = AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, 0x12);
	navigator->AddHotBox(newer, 2, 5, nullptr);
	EXPECT_EQ(navigator->BoxAt(2, 5), newer);
	// A null control leaves the variable undefined instead of storing a null pointer, so
	// AG_Defined tells whether a box has a control.
	EXPECT_FALSE(AG_Defined(newer, "zoxUIMenuControl"));
}

TEST_F(zoxUIMenuNavigatorTest, ABoxBeingEditedKeepsTheCursor) {
	Boxes(Column(0, 3));
	navigator->SetPos(0, 1);
	// Set on the box under the cursor, which is the one that decides: the move is refused without
	// a sound until the flag is cleared.
	boxes[{0, 1}]->flags |= AG_ZOX_HOTBOX_EDITING;
	navigator->IncPos(0, 1);
	EXPECT_EQ(Cursor(), (cell_t{0, 1}));
	EXPECT_TRUE(audio.plays.empty());
	boxes[{0, 1}]->flags &= ~static_cast<unsigned>(AG_ZOX_HOTBOX_EDITING);
	navigator->IncPos(0, 1);
	EXPECT_EQ(Cursor(), (cell_t{0, 2}));
}

TEST_F(zoxUIMenuNavigatorTest, ScrollBoxesAroundTheBoxAreToldToFollowIt) {
	ag_box* column = OpenWindow(0, 0, 200, 100);
	AG_ZoxScrollBox* scroll = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	Watch(scroll, "scroll", agEvents::ZoxScrollBoxUpdate);
	// With a parent given, Boxes opens no window of its own, and the boxes go inside the scroll
	// box.
	Boxes(Column(0, 3), scroll);
	navigator->SetPos(0, 0);
	navigator->IncPos(0, 1);
	navigator->IncPos(0, -1);
	// Each event carries the direction of the row step, 1 for down and -1 for up. Placing the
	// cursor with SetPos sends none.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"scroll zox-scrollbox-update 1", "scroll zox-scrollbox-update -1"}));
}

TEST_F(zoxUIMenuNavigatorTest, TheMouseHighlightsABoxWithoutMovingTheCursor) {
	Boxes(Column(0, 3));
	navigator->SetPos(0, 0);
	ag_box* middle = boxes[{0, 1}];
	struct motion_s {
		int x, y;
		bool inside;
	};
	// Positions are relative to the box. The last row and column of pixels, w - 1 and h - 1, still
	// count as inside, while h does not.
	const motion_s motions[] = {
		{3, 3, true},
		{0, 3, false}, // on the edge is not inside
		{3, middle->wid.h, false},
		{middle->wid.w - 1, middle->wid.h - 1, true},
	};
	for (const motion_s& m : motions) {
		// Puts the light back on row 0, so a case does not inherit a middle box lit by the one
		// before.
		navigator->SetPos(0, 0);
		const size_t focus = owner.focus.size();
		AG_PostEvent(nullptr, middle, agEvents::MouseMotion, m.x, m.y, 0, 0, 0);
		EXPECT_EQ(AG_ZoxHotBoxHighlighted(middle), m.inside) << m.x << "," << m.y;
		EXPECT_EQ(AG_ZoxHotBoxHighlighted(boxes[{0, 0}]), !m.inside) << m.x << "," << m.y;
		EXPECT_EQ(owner.focus.size(), focus + (m.inside ? 1u : 0u));
		EXPECT_EQ(Cursor(), (cell_t{0, 0}));
	}
	// Lit by the pointer, then left for nothing: the row keeps the light
	// (Enter acts on the lit row) until the pointer or a key lights another.
	navigator->SetPos(0, 0);
	AG_PostEvent(nullptr, middle, agEvents::MouseMotion, 3, 3, 0, 0, 0);
	// Both boxes get a motion outside themselves, the first one above its top through the negated
	// y. Neither may change the light: the middle box keeps it and the first does not take it
	// back.
	for (const motion_s& off : {motion_s{0, 3, false}, motion_s{3, middle->wid.h + 40, false}}) {
		AG_PostEvent(nullptr, middle, agEvents::MouseMotion, off.x, off.y, 0, 0, 0);
		AG_PostEvent(nullptr, boxes[{0, 0}], agEvents::MouseMotion, off.x, -off.y, 0, 0, 0);
		EXPECT_TRUE(AG_ZoxHotBoxHighlighted(middle)) << off.x << "," << off.y;
		EXPECT_FALSE(AG_ZoxHotBoxHighlighted(boxes[{0, 0}])) << off.x << "," << off.y;
	}
	navigator->SetPos(0, 0);
	navigator->IncPos(0, 1);
	EXPECT_EQ(Cursor(), (cell_t{0, 1})) << "the keys go on from the keyboard's place";
	// The boxes outlive the reset, so a handler left on one would still be called on the next
	// motion.
	navigator->Reset();
	EXPECT_EQ(AG_FindEventHandler(middle, agEvents::MouseMotion), nullptr) << "a reset drops the mouse handlers";
	EXPECT_EQ(navigator->BoxAt(0, 1), nullptr);
}

}
