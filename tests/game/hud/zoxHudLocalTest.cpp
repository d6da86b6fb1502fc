// The HUD service over probe widgets and a recording canvas: which views
// update, draw and take input, the dead and draw-last rules, where each
// split-screen view lands, weak references after a reset, and the style rule
// of the interchangeable widgets.
#include "game/hud/zoxHudLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxDelegate.h"
#include "game/hud/RecordingHudCanvas.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "renderer/zoxFont.h"
#include "platform/zoxPlatformInput.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Every heap allocation through operator new is counted, so a warmed-up
// frame's allocations show; a sanitizer keeps its own allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOX_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZOX_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef ZOX_COUNTS_ALLOCATIONS
// Defined as 0 or 1 in either case, so the allocation test can read it as an ordinary value and
// skip itself.
#define ZOX_COUNTS_ALLOCATIONS 1
#endif

namespace {
// Only ever grows, so a test compares two readings. It is constant-initialized and thus ready for
// allocations made by other static initializers, and atomic because any thread may allocate.
std::atomic<uint64_t> s_allocations{0};
}

#if ZOX_COUNTS_ALLOCATIONS
// The replacements pair malloc with free, whatever the inliner sees.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the operator for the whole test program, and the default array form comes through here
// too.
void* operator new(std::size_t size) {
	s_allocations.fetch_add(1, std::memory_order_relaxed);
	// malloc(0) may return null, which would look like a failure, so an empty request asks for one
	// byte.
	if (void* block = std::malloc(size != 0 ? size : 1)) {
		return block;
	}
	throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
	std::free(block);
}

// The sized form has to be replaced as well, so that blocks from malloc end in free whichever form
// the compiler calls. The size is not needed.
void operator delete(void* block, std::size_t) noexcept {
	std::free(block);
}
#endif

namespace {

// Shared by all probes, so one comparison checks which widgets were called and in what order.
// SetUp clears it; tests with several cases clear it themselves.
std::vector<std::string> s_log;

class ProbeWidget : public zoxHudWidget {
public:
	explicit ProbeWidget(std::string name, bool takes = false) : m_name(std::move(name)), m_bTakes(takes) {}
	void Update() override { s_log.push_back("update " + m_name); }
	void Draw() override { s_log.push_back("draw " + m_name); }
	bool ProcessInput(const inputEvent_s*) override {
		// Logged before the answer, so a widget that declines the event still shows as asked.
		s_log.push_back("input " + m_name);
		return m_bTakes;
	}
	std::string m_name;
	bool m_bTakes;
};

// Draws a picture, a quad and a text in colours of alpha 200.
class PaintWidget : public zoxHudWidget {
public:
	void Draw() override {
		zoxHudCanvas& canvas = zoxHudCanvas::Current();
		const zoxColor colour(10, 20, 30, 200);
		canvas.Texture(nullptr, 0.0f, 0.0f, 8.0f, 8.0f, colour);
		zoxHudCanvas::vertex_s quad[4];
		for (zoxHudCanvas::vertex_s& vertex : quad) {
			// Only the colour is set, as the opacity test looks at nothing else in the vertices.
			vertex.colour = colour;
		}
		canvas.Quads(nullptr, quad, 1);
		canvas.Text(nullptr, "hud", 0.0f, 0.0f, 1.0f, false, colour, colour);
	}
};

// Makes an interchangeable widget with a chosen mask. Bit n of the mask shows the widget in style
// n, and a mask of 0 shows it in every style: 5 has bits 0 and 2, 24 has bits 3 and 4.
class StyleWidget : public zoxMorvaneHudInterchangeable {
public:
	explicit StyleWidget(uint32_t mask) : zoxMorvaneHudInterchangeable(mask) {}
};

// g_hudType belongs to the player's module; one stands in where it is missing.
zoxCvar& HudType() {
	// Looked up once, on the first call. A variable made here is never deleted, so the reference
	// stays good for the rest of the run.
	static zoxCvar* style = zox::cCvars->Get("g_hudType")
		? zox::cCvars->Get("g_hudType")
		: new zoxCvar("g_hudType", CVF_INT, "0", "Specifies a hud style");
	return *style;
}

// Gives each test a 1280 x 960 window, a recording canvas and one local rider. The members are
// built before SetUp runs, so the canvas is already installed when the first widget is added.
class HudLocal : public ::testing::Test {
protected:
	void SetUp() override {
		s_log.clear();
		// The window size is set before SetLocalPlayers has the view rectangles worked out; the
		// cells that the tests expect are cut from these numbers.
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		SetLocalPlayers(1);
		hud_show.Force(1);
	}
	void TearDown() override {
		// Widgets, player count and hud_show live outside the fixture and would carry over into
		// the next test.
		zoxGame::cHud->Reset();
		SetLocalPlayers(1);
		hud_show.Force(1);
		// Comes after SetLocalPlayers, which seats player 0 on a bike again. The bikes go with the
		// fixture, so no player may be left pointing at one.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_pActor = nullptr;
		}
	}
	// Local client i controls player i, riding a bike; each takes its view
	// rectangle as the frame gives it (the screen is shared by the riders).
	void SetLocalPlayers(int32_t count) {
		// The count is stored before InitLocalPlayers sets up the clients, and Init then binds
		// each HUD view to its client's player.
		players.Store(count);
		game.InitLocalPlayers();
		zoxGame::cHud->Init();
		// All players are cleared first, so going from eight riders to one leaves no bike with the
		// other seven.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_pActor = nullptr;
		}
		for (int32_t local = 0; local < count; ++local) {
			game.GetClientPlayer(local)->m_pActor = bikes[local].Get();
		}
		// A loop of its own, because the riders share the screen: all of them must be seated
		// before any rectangle is worked out, or the first could be laid out as if it rode alone.
		for (int32_t local = 0; local < count; ++local) {
			game.GetClientPlayer(local)->UpdateViewport();
		}
	}
	// The view's list owns the widget. The returned pointer is for setting further flags and is
	// good only until the next Reset.
	ProbeWidget* Add(int32_t view, const char* name, bool dead = false, bool last = false, bool hidden = false) {
		auto* widget = new ProbeWidget(name);
		widget->m_bDrawWhenDead = dead;
		widget->m_bDrawLast = last;
		widget->m_bHidden = hidden;
		zoxHud::AddWidget(view, zoxHudWidgetPtr(widget));
		return widget;
	}

	ScopedSetting players{"g_desiredlocalplayers"};
	// The cast is unchecked and holds only while cLocal really is a zoxGameInstance.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	RecordingHudCanvas canvas;
	// One bike for each possible local player, since SetLocalPlayers indexes this list by client;
	// its count must not exceed MAX_LOCALPLAYERS.
	const std::vector<zoxRefCountPtr<zoxPuppet>> bikes = [] {
		std::vector<zoxRefCountPtr<zoxPuppet>> made;
		for (int32_t i = 0; i < MAX_LOCALPLAYERS; ++i) {
			made.emplace_back(new zoxPuppet());
		}
		return made;
	}();
};

TEST_F(HudLocal, HudShowOffDrawsNothingAndTouchesNoViewport) {
	Add(0, "a");
	hud_show.Force(0);
	zoxGame::cHud->Display();
	// Not even the view set-up or the closing viewport step may be recorded.
	EXPECT_TRUE(canvas.steps.empty());
	EXPECT_TRUE(s_log.empty());
}

TEST_F(HudLocal, ADeadViewDrawsOnlyWidgetsMeantForTheDead) {
	struct case_s {
		const char* label;
		bool withDeadWidget;
		std::vector<std::string> drawn;
		// How many view set-ups are expected: a dead view with nothing to draw is not set up at
		// all.
		size_t views;
	};
	const case_s cases[] = {
		{"ordinary widgets only", false, {}, 0},
		{"with a widget drawn while dead", true, {"draw messages"}, 1},
	};
	for (const case_s& c : cases) {
		zoxGame::cHud->Reset();
		canvas.steps.clear();
		s_log.clear();
		Add(0, "reticle");
		if (c.withDeadWidget) {
			Add(0, "messages", true);
		}
		Add(0, "bars");
		// Set anew in each case, because Reset clears the flag along with the widgets.
		zoxGame::cHud->GetViewHud(0).m_bPlayerDied = true;
		zoxGame::cHud->Display();
		EXPECT_EQ(s_log, c.drawn) << c.label;
		EXPECT_EQ(canvas.Of("view").size(), c.views) << c.label;
	}
}

TEST_F(HudLocal, UnderAMenuOnlyTheWidgetsKeptForMenusDraw) {
	struct case_s {
		const char* label;
		bool underMenus;
		bool died;
		std::vector<std::string> drawn;
	};
	const case_s cases[] = {
		{"in play", false, false, {"draw crosshair", "draw messages", "draw bars"}},
		{"under a menu", true, false, {"draw messages"}},
		{"under a menu, the player dead", true, true, {"draw messages"}},
	};
	for (const case_s& c : cases) {
		zoxGame::cHud->Reset();
		s_log.clear();
		// Marked as drawn when dead but not as kept for menus, which shows that the first flag
		// alone does not let a widget through under a menu.
		Add(0, "crosshair", true);
		Add(0, "messages", true)->m_bDrawUnderMenus = true;
		// Has the menu flag and is hidden as well, so it checks that hidden wins there too.
		Add(0, "hiddenMessages", true, false, true)->m_bDrawUnderMenus = true;
		Add(0, "bars");
		zoxGame::cHud->GetViewHud(0).m_bPlayerDied = c.died;
		if (c.underMenus) {
			zoxGame::cHud->DisplayUnderMenus();
		} else {
			zoxGame::cHud->Display();
		}
		EXPECT_EQ(s_log, c.drawn) << c.label;
	}
	hud_show.Force(0);
	s_log.clear();
	zoxGame::cHud->DisplayUnderMenus();
	EXPECT_TRUE(s_log.empty()) << "hud_show 0 draws nothing under a menu either";
}

// last1 is added first and still draws after b, while a and b keep the order in which they were
// added. The widget named hidden is also marked for the dead, which does not bring it back.
TEST_F(HudLocal, HiddenWinsAndDrawLastWidgetsFollowInTheirOrder) {
	Add(0, "last1", false, true);
	Add(0, "a");
	Add(0, "hiddenLast", false, true, true);
	Add(0, "hidden", true, false, true);
	Add(0, "last2", false, true);
	Add(0, "b");
	zoxGame::cHud->Display();
	EXPECT_EQ(s_log, (std::vector<std::string>{"draw a", "draw b", "draw last1", "draw last2"}));
	// The probes only write to the log, so the canvas sees just the set-up and the end. Ordinary
	// and draw-last widgets share that one set-up.
	ASSERT_EQ(canvas.steps.size(), 2u) << "one view set-up, one viewport back";
	EXPECT_EQ(canvas.steps.front().kind, "view");
	EXPECT_EQ(canvas.steps.back().kind, "end");
	EXPECT_EQ(canvas.steps.back().w, 1280.0f);
	EXPECT_EQ(canvas.steps.back().h, 960.0f);
}

// Three columns of 1280 are 426 wide, the fraction dropped, so the third starts at 852. With three
// players the first takes the whole top half and the third the lower right quarter. Eight players
// use a three by three grid with the spare cell in the top row: view 4 ends the middle row at 852,
// 320 and view 5 starts the bottom one at 0, 640.
TEST_F(HudLocal, EachSplitScreenViewLandsInItsCell) {
	struct case_s {
		int32_t players;
		int32_t view;
		int32_t x, y, w, h;
	};
	// A 1280 x 960 window.
	const case_s cases[] = {
		{1, 0, 0, 0, 1280, 960},
		{2, 1, 0, 480, 1280, 480},
		{3, 0, 0, 0, 1280, 480},
		{3, 2, 640, 480, 640, 480},
		{4, 0, 0, 0, 640, 480},
		{4, 3, 640, 480, 640, 480},
		{6, 5, 852, 480, 426, 480},
		{8, 0, 0, 0, 426, 320},
		{8, 4, 852, 320, 426, 320},
		{8, 5, 0, 640, 426, 320},
		{8, 7, 852, 640, 426, 320},
	};
	for (const case_s& c : cases) {
		zoxGame::cHud->Reset();
		canvas.steps.clear();
		SetLocalPlayers(c.players);
		Add(c.view, "w");
		zoxGame::cHud->Display();
		const auto views = canvas.Of("view");
		// Also guards the index below: views are recorded in view order, so the entry at c.view is
		// that view's own set-up.
		ASSERT_EQ(views.size(), static_cast<size_t>(c.players)) << "every active view is set up, widgets or not";
		const auto& view = views[c.view];
		EXPECT_EQ(view.x, static_cast<float>(c.x)) << c.players << "/" << c.view;
		EXPECT_EQ(view.y, static_cast<float>(c.y)) << c.players << "/" << c.view;
		EXPECT_EQ(view.w, static_cast<float>(c.w)) << c.players << "/" << c.view;
		EXPECT_EQ(view.h, static_cast<float>(c.h)) << c.players << "/" << c.view;
		EXPECT_EQ(view.scale, 960.0f) << "the window height turns the rectangle for the device";
	}
}

// The scale the canvas gives this view's texts, as the widget draws.
class TextScaleWidget : public zoxHudWidget {
public:
	// The scale must be read during Draw, since outside the views it is back at 1.
	void Draw() override { seen.push_back(zoxHudCanvas::TextScale()); }
	std::vector<float> seen;
};

// The HUD keeps its aspect, so a split-screen view gives its 640 x 480
// space fewer pixels than the window does; the texts of each view are
// floored at three quarters of their size over the whole window (growing
// at most by TEXT_GROWTH, so lines laid out apart stay apart), and every
// other drawing goes on at 1.
TEST_F(HudLocal, EachSplitScreenViewsTextsKeepAFloorOfTheirSizeOverTheWindow) {
	// A unit gets the smaller of width / 640 and height / 480 pixels, which is 2 for this window.
	// Two or four riders get 1, and the floor asks for 0.75 * 2 / 1 = 1.5; eight get 426 / 640,
	// about 0.67, and it asks for about 2.25. Both are above the cap.
	const struct {
		int32_t players;
		float scale;
	} rows[] = {
		{1, 1.0f},
		// 1280 x 480 views: one pixel a unit where the window gives two;
		// the growth stops short of the floor.
		{2, zoxHudCanvas::TEXT_GROWTH},
		{4, zoxHudCanvas::TEXT_GROWTH},
		{8, zoxHudCanvas::TEXT_GROWTH},
	};
	for (const auto& row : rows) {
		zoxGame::cHud->Reset();
		SetLocalPlayers(row.players);
		std::vector<TextScaleWidget*> widgets;
		for (int32_t view = 0; view < row.players; ++view) {
			widgets.push_back(new TextScaleWidget());
			// The list takes ownership; the raw pointers kept in widgets are used only until the
			// next row's Reset.
			zoxHud::AddWidget(view, zoxHudWidgetPtr(widgets.back()));
		}
		zoxGame::cHud->Display();
		for (int32_t view = 0; view < row.players; ++view) {
			ASSERT_EQ(widgets[view]->seen.size(), 1u) << row.players << "/" << view;
			EXPECT_FLOAT_EQ(widgets[view]->seen[0], row.scale) << row.players << "/" << view;
		}
		EXPECT_EQ(zoxHudCanvas::TextScale(), 1.0f) << row.players << ": nothing drawn after the views grows";
	}
}

// The 1280 x 1024 window gives min(2, 2.13) = 2 pixels a unit, so the floor is 1.5. A height of
// 640 gives 1.33 and a scale of 1.125; 512 gives 1.07 and would need 1.41, which the cap cuts to
// 1.3; 800 gives 1.67, above the floor, so the scale stays 1. A view or window of size zero gives
// 1 too. The cap is written out as 1.3, so these rows must follow a change of TEXT_GROWTH.
TEST(HudTextScale, AViewsTextsAreFlooredAtAShareOfTheWindowsAndGrowAtMostByTheirCap) {
	const struct {
		const char* name;
		int32_t viewWidth, viewHeight, windowWidth, windowHeight;
		float scale;
	} rows[] = {
		{"the whole window", 1280, 1024, 1280, 1024, 1.0f},
		{"a view a little below the floor", 1280, 640, 1280, 1024, 0.75f * 2.0f / (640.0f / 480.0f)},
		{"two riders, 1280 x 1024", 1280, 512, 1280, 1024, 1.3f},
		{"two riders, 1920 x 1080", 1920, 540, 1920, 1080, 1.3f},
		{"a view above the floor", 1280, 800, 1280, 1024, 1.0f},
		{"nine cells", 426, 341, 1280, 1024, 1.3f},
		{"no view yet", 0, 0, 1280, 1024, 1.0f},
		{"no window yet", 640, 480, 0, 0, 1.0f},
	};
	for (const auto& row : rows) {
		const float scale =
			zoxHudCanvas::TextScaleFor(row.viewWidth, row.viewHeight, row.windowWidth, row.windowHeight);
		EXPECT_FLOAT_EQ(scale, row.scale) << row.name;
	}
}

TEST_F(HudLocal, OnlyActiveViewsUpdate) {
	SetLocalPlayers(2);
	Add(0, "zero");
	Add(1, "one");
	// A widget may be added to a view without a player; it is kept there but gets no update.
	Add(2, "two");
	zoxGame::cHud->Update();
	EXPECT_EQ(s_log, (std::vector<std::string>{"update zero", "update one"}));
}

// Slots -1 and 8 lie outside the views, and slot 3 is a view with no player among the two; all are
// refused without asking a widget. For slot 1 the first widget declines, the second takes the
// event, and neither the one after it nor the one in view 0 is asked.
TEST_F(HudLocal, InputGoesToTheEventsViewUntilAWidgetTakesIt) {
	SetLocalPlayers(2);
	Add(1, "first");
	zoxHud::AddWidget(1, zoxHudWidgetPtr(new ProbeWidget("taker", true)));
	Add(1, "after");
	Add(0, "other view");
	inputEvent_s event;
	event.type = inputEvent_s::CONTROLLER_DOWN;
	struct case_s {
		int32_t slot;
		bool taken;
		std::vector<std::string> asked;
	};
	const case_s cases[] = {
		{-1, false, {}},
		{8, false, {}},
		{3, false, {}},
		{1, true, {"input first", "input taker"}},
	};
	for (const case_s& c : cases) {
		s_log.clear();
		event.slot = c.slot;
		EXPECT_EQ(zoxGame::cHud->ProcessInput(&event), c.taken) << c.slot;
		EXPECT_EQ(s_log, c.asked) << c.slot;
	}
}

// GetValid needs both a living widget and a matching class. A base class matches too, as the
// styled widget shows, and an empty reference gives null.
TEST_F(HudLocal, WeakReferencesFindTheirWidgetUntilTheReset) {
	const zoxHudWidgetWeakPtr probe = zoxHud::AddWidget(0, zoxHudWidgetPtr(new ProbeWidget("p")));
	const zoxHudWidgetWeakPtr styled = zoxHud::AddWidget(0, zoxHudWidgetPtr(new StyleWidget(5)));
	EXPECT_NE(zoxHudWidget::GetValid<ProbeWidget>(probe), nullptr);
	EXPECT_EQ(zoxHudWidget::GetValid<StyleWidget>(probe), nullptr) << "another class";
	EXPECT_NE(zoxHudWidget::GetValid<zoxMorvaneHudInterchangeable>(styled), nullptr);
	EXPECT_EQ(zoxHudWidget::GetValid<ProbeWidget>(zoxHudWidgetWeakPtr()), nullptr);
	zoxGame::cHud->GetViewHud(0).m_bPlayerDied = true;
	zoxGame::cHud->Reset();
	EXPECT_EQ(zoxHudWidget::GetValid<ProbeWidget>(probe), nullptr);
	EXPECT_EQ(zoxHudWidget::GetValid<StyleWidget>(styled), nullptr);
	EXPECT_FALSE(zoxGame::cHud->GetViewHud(0).m_bPlayerDied);
	EXPECT_EQ(zoxGame::cHud->GetViewHud(0).m_widgets.Length(), 0u);
}

TEST_F(HudLocal, InitAndSetPlayerBindEachViewToItsLocalPlayer) {
	// SetUp has already bound this view, so it is cleared first; otherwise the check would pass
	// without SetPlayer doing anything. View 3 has no active player here, yet it is bound all the
	// same.
	zoxGame::cHud->GetViewHud(3).m_pPlayer = nullptr;
	zoxGame::cHud->SetPlayer(3);
	EXPECT_EQ(zoxGame::cHud->GetViewHud(3).m_pPlayer, game.GetClientPlayer(3));
	zoxGame::cHud->Init();
	for (int32_t view = 0; view < zoxHud::VIEW_COUNT; ++view) {
		EXPECT_EQ(zoxGame::cHud->GetViewHud(view).m_pPlayer, game.GetClientPlayer(view));
	}
}

// The alpha becomes 200 * opacity / 255 as a whole number: 128 gives 100.4, kept as 100, and 51
// gives exactly 40. At 0 the steps are still recorded, with alpha 0.
TEST_F(HudLocal, HudOpacityScalesTheAlphaOfEverythingTheWidgetsDraw) {
	const struct {
		int32_t opacity;
		uint8_t alpha;
	} cases[] = {{255, 200}, {128, 100}, {51, 40}, {0, 0}};
	// Added once for all cases; only the recorded steps are cleared between them.
	zoxHud::AddWidget(0, zoxHudWidgetPtr(new PaintWidget()));
	for (const auto& c : cases) {
		canvas.steps.clear();
		hud_opacity.Force(c.opacity);
		zoxGame::cHud->Display();
		for (const char* kind : {"texture", "quads", "text"}) {
			const std::vector<RecordingHudCanvas::step_s> steps = canvas.Of(kind);
			ASSERT_EQ(steps.size(), 1u) << kind << " at opacity " << c.opacity;
			// Quads carry their colour in the vertices, the other two kinds in the step itself.
			const zoxColor colour =
				steps[0].vertices.empty() ? steps[0].colour : steps[0].vertices[0].colour;
			EXPECT_EQ(colour.a, c.alpha) << kind << " at opacity " << c.opacity;
			EXPECT_EQ(colour.r, 10) << kind << ": only the alpha changes";
		}
		EXPECT_EQ(&zoxHudCanvas::Current(), &canvas) << "the canvas in use is put back after the HUD";
	}
	// TearDown does not put this setting back, and the test of the defaults below expects 255.
	hud_opacity.Force("255");
}

// Runs without the fixture and reads the live values, so it relies on other tests leaving these
// settings at their defaults.
TEST(HudLocalSettings, AreRegisteredWithTheirDefaults) {
	struct case_s {
		const char* name;
		const char* value;
	};
	for (const case_s& c : {case_s{"hud_opacity", "255"}, case_s{"hud_show", "1"}, case_s{"hud_spectatetext", "1"}}) {
		zoxCvar* variable = zox::cCvars->Get(c.name);
		ASSERT_NE(variable, nullptr) << c.name;
		EXPECT_STREQ(variable->GetValue(), c.value) << c.name;
	}
	hud_opacity.Set(400);
	EXPECT_EQ(hud_opacity.GetInt(), 255) << "kept within 0-255";
	hud_opacity.Force("255");
}

// The style rule ----------------------------------------------------------------

TEST_F(HudLocal, AStyleChangeHidesAndShowsByMaskInEveryView) {
	SetLocalPlayers(2);
	// Set before the widgets are made, because a new widget takes its first hidden state from the
	// current style.
	HudType().Force(0);
	StyleWidget* classic[2];
	StyleWidget* qel[2];
	StyleWidget* every[2];
	for (int32_t view = 0; view < 2; ++view) {
		classic[view] = new StyleWidget(5);
		qel[view] = new StyleWidget(24);
		every[view] = new StyleWidget(0);
		zoxHud::AddWidget(view, zoxHudWidgetPtr(classic[view]));
		zoxHud::AddWidget(view, zoxHudWidgetPtr(qel[view]));
		zoxHud::AddWidget(view, zoxHudWidgetPtr(every[view]));
	}
	struct case_s {
		int style;
		bool classicHidden;
		bool qelHidden;
	};
	// Only the low five bits of the style count: 35 acts as 3 and shows the widget with mask 24,
	// while 37 acts as 5, a bit that neither mask has. Style 2 shows mask 5 through its bit 2, and
	// style 4 shows mask 24 through its bit 4.
	const case_s cases[] = {{0, false, true}, {3, true, false}, {1, true, true}, {2, false, true}, {4, true, false},
		{31, true, true}, {37, true, true}, {35, true, false}};
	for (const case_s& c : cases) {
		// Two local players may each raise the event for one change.
		for (int32_t raise = 0; raise < 2; ++raise) {
			int style = c.style;
			zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
		}
		for (int32_t view = 0; view < 2; ++view) {
			EXPECT_EQ(classic[view]->m_bHidden, c.classicHidden) << "style " << c.style;
			EXPECT_EQ(qel[view]->m_bHidden, c.qelHidden) << "style " << c.style;
			EXPECT_FALSE(every[view]->m_bHidden) << "style " << c.style;
		}
	}
}

// No style event is raised here, so the hidden state must already be settled once the widget is
// added. In style 1, mask 24 lacks bit 1 and is hidden, while mask 2 has it and is shown.
TEST_F(HudLocal, AWidgetAddedInAnotherStyleIsHiddenFromItsFirstFrame) {
	HudType().Force(1);
	zoxHud::AddWidget(0, zoxHudWidgetPtr(new StyleWidget(24)));
	zoxHud::AddWidget(0, zoxHudWidgetPtr(new StyleWidget(2)));
	EXPECT_TRUE(zoxGame::cHud->GetViewHud(0).m_widgets[0]->m_bHidden);
	EXPECT_FALSE(zoxGame::cHud->GetViewHud(0).m_widgets[1]->m_bHidden);
	// Put back by hand, since TearDown leaves the style alone.
	HudType().Force(0);
}

TEST_F(HudLocal, AWidgetLeavesTheStyleEventWhenItGoes) {
	auto* widget = new StyleWidget(5);
	zoxHud::AddWidget(0, zoxHudWidgetPtr(widget));
	zoxGame::cHud->Reset();
	int style = 3;
	// Would reach the freed widget if it had stayed registered.
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
	const zoxDelegatePtr first = zoxGameLocal::Delegate().First("OnHudStyleChange");
	for (zoxDelegatePtr callback = first; callback.IsValid(); callback = callback->GetNext()) {
		// The widget is gone by now, so its pointer serves only as an address to compare. An entry
		// still found in the list is accepted if it is marked unlinked.
		EXPECT_TRUE(callback->IsUnlinked() || callback->GetObject() != widget);
	}
}

// The common widgets ----------------------------------------------------------

TEST_F(HudLocal, ALocalPlayerGetsItsCommonWidgetsAndLosesItsPointersWithThem) {
	SetLocalPlayers(2);
	// No fonts or pictures: the widgets are made all the same.
	MemoryPakFiles files;
	// This bike dies at the end of the test body, before TearDown runs, which is why both players'
	// actors are cleared by hand at the end.
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	zoxPlayer* local = game.GetClientPlayer(1);
	// With two local players, player 5 has a bike but no local client.
	zoxPlayer* remote = game.GetPlayer(5);
	local->m_pActor = bike.Get();
	remote->m_pActor = bike.Get();
	remote->SetupCommonHudWidgets();
	for (int32_t view = 0; view < zoxHud::VIEW_COUNT; ++view) {
		EXPECT_EQ(zoxGame::cHud->GetViewHud(view).m_widgets.Length(), 0u) << "no local client, no widgets";
	}
	EXPECT_EQ(remote->m_pTopMsg, nullptr);

	local->SetupCommonHudWidgets();
	// A reference to the view's live list, not a copy, so it is of use only until the Reset below.
	const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(1).m_widgets;
	// Stops the test before the fixed indices below could run past the end.
	ASSERT_GT(widgets.Length(), 3u);
	EXPECT_NE(dynamic_cast<zoxMorvaneHudNames*>(widgets[0].Get()), nullptr) << "first";
	EXPECT_NE(dynamic_cast<zoxMorvaneHudDeathPrompt*>(widgets[1].Get()), nullptr) << "second";
	EXPECT_EQ(dynamic_cast<zoxMorvaneHudTopMsg*>(widgets[2].Get()), local->m_pTopMsg) << "third, and the player's";
	EXPECT_NE(dynamic_cast<zoxMorvaneHudQelNitroBar*>(widgets[widgets.Length() - 1].Get()), nullptr) << "last";
	// A bike without handling data: no shield and hull gauges or numbers; the
	// nitro gauge (7), the weapon names (5, 2), the power level (2), the
	// reserve (6), the reticle and power-up icons (0) and the Qel-style bars (24).
	std::vector<uint32_t> masks;
	// Collects the masks in list order, passing over widgets that are not interchangeable, so the
	// comparison fixes both the order and the number of the styled ones.
	for (uint32_t i = 0; i < widgets.Length(); ++i) {
		if (auto* styled = dynamic_cast<zoxMorvaneHudInterchangeable*>(widgets[i].Get())) {
			masks.push_back(styled->m_dwStyleMask);
		}
	}
	EXPECT_EQ(masks, (std::vector<uint32_t>{7, 5, 5, 2, 2, 2, 6, 0, 0, 0, 0, 0, 24, 24, 24}));

	zoxGame::cHud->Reset();
	EXPECT_EQ(local->m_pTopMsg, nullptr) << "the widget took its pointer with it";
	// The weak reference must expire along with the plain pointer, so that neither way of reaching
	// the widget outlives it.
	EXPECT_TRUE(local->m_topMsg.IsExpired());
	local->m_pActor = nullptr;
	remote->m_pActor = nullptr;
}

TEST_F(HudLocal, AWarmedUpTickAndFrameAllocateNothing) {
	if (!ZOX_COUNTS_ALLOCATIONS) {
		GTEST_SKIP() << "a sanitizer's allocator is not counted";
	}
	SetLocalPlayers(2);
	MemoryPakFiles files;
	// Every character from 32 to 255 gets a 6 by 10 glyph, so the frames measured below have real
	// glyphs to lay out.
	for (const char* name : {"hudfont", "smallnum"}) {
		zoxFont* font = zoxFont::Alloc(name, nullptr, 0.0f, 1.0f);
		font->lineHeight = 10.0f;
		for (int c = 32; c < 256; ++c) {
			font->MapChar(static_cast<char>(c), atlas_t{0, 0, 6, 10, 0});
		}
	}
	WeaponTexts::Load("cells { }\n", "Blaster { selectSlot 0 ammoDefinition cells }\n",
		"Seeker { selectSlot 0 maxAmmo 10 }\n");
	// These hide the fixture's bikes of the same name and end with the test body, so the players
	// must let go of them before it ends.
	zoxRefCountPtr<zoxPuppet> bikes[2] = {zoxRefCountPtr<zoxPuppet>(new zoxPuppet()),
		zoxRefCountPtr<zoxPuppet>(new zoxPuppet())};
	for (int32_t local = 0; local < 2; ++local) {
		zoxPlayer* player = game.GetClientPlayer(local);
		player->m_pActor = bikes[local].Get();
		player->Reset();
		ASSERT_TRUE(player->GivePrimary("Blaster"));
		ASSERT_TRUE(player->GiveSecondary("Seeker", 3));
		player->SetupCommonHudWidgets();
		// The messages give the widgets text to draw during the measured frames.
		player->m_pTopMsg->AddMessage("Shield boost", zoxColor::green, 1000);
		// The level message box comes with the game mode's own widgets.
		auto* trigger = new zoxMorvaneHudTriggerMsg(player);
		zoxHud::AddWidget(local, zoxHudWidgetPtr(trigger));
		trigger->SetMessage("A door opens somewhere");
	}
	// The renderer's own canvas, recording into nothing: no device here.
	zoxHudCanvas::Install(nullptr);
	// Unmeasured frames, in which buffers that are kept from frame to frame can grow to their
	// working size.
	for (int frame = 0; frame < 3; ++frame) {
		zoxGame::cHud->Update();
		zoxGame::cHud->Display();
	}
	// Read straight before the loop, which holds no test assertions, so that only Update and
	// Display can add to the count.
	const uint64_t before = s_allocations.load();
	for (int frame = 0; frame < 10; ++frame) {
		zoxGame::cHud->Update();
		zoxGame::cHud->Display();
	}
	EXPECT_EQ(s_allocations.load() - before, 0u);
	// The fixture's recorder goes back in before the clean-up.
	zoxHudCanvas::Install(&canvas);
	zoxGame::cHud->Reset();
	for (int32_t local = 0; local < 2; ++local) {
		zoxPlayer* player = game.GetClientPlayer(local);
		player->m_pActor = nullptr;
		player->Reset();
	}
	// The weapon texts and fonts were loaded outside the fixture, so this test has to clear them
	// for those that follow.
	WeaponTexts::Clear();
	zoxFont::ClearFonts();
}

}

// The rest of a batch of test sources keeps its own allocation counting.
#undef ZOX_COUNTS_ALLOCATIONS
